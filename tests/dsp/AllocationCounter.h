#pragma once

// Counts heap allocations and frees made by the calling thread while a ScopedAllocationCounter lives.
// Include in exactly one file of a test program: it replaces the C allocator (operator new, the framework's
// HeapBlock and every container end up there) and forwards to glibc.

#include <cerrno>
#include <cstddef>

#ifndef VELMOR_SANITIZED
 #define VELMOR_SANITIZED 0
#endif

// Sanitizer builds keep their own allocators: nothing is replaced, and counts stay zero.
#if ! VELMOR_SANITIZED
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);
extern "C" void* __libc_memalign (std::size_t, std::size_t);
extern "C" void __libc_free (void*);

#endif

namespace allocationcounter
{
inline thread_local bool counting = false;
inline thread_local int count = 0;

inline void note() noexcept
{
    if (counting)
        ++count;
}
} // namespace allocationcounter

#if ! VELMOR_SANITIZED
extern "C" void* malloc (std::size_t size) noexcept
{
    allocationcounter::note();
    return __libc_malloc (size);
}

extern "C" void* calloc (std::size_t n, std::size_t size) noexcept
{
    allocationcounter::note();
    return __libc_calloc (n, size);
}

extern "C" void* realloc (void* p, std::size_t size) noexcept
{
    allocationcounter::note();
    return __libc_realloc (p, size);
}

extern "C" void* memalign (std::size_t alignment, std::size_t size) noexcept
{
    allocationcounter::note();
    return __libc_memalign (alignment, size);
}

extern "C" void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
{
    allocationcounter::note();
    return __libc_memalign (alignment, size);
}

extern "C" int posix_memalign (void** out, std::size_t alignment, std::size_t size) noexcept
{
    allocationcounter::note();
    *out = __libc_memalign (alignment, size);
    return *out != nullptr ? 0 : ENOMEM;
}

extern "C" void free (void* p) noexcept
{
    if (p != nullptr)
        allocationcounter::note();
    __libc_free (p);
}

#endif

// Allocations and frees on this thread during its lifetime.
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept
    {
        allocationcounter::count = 0;
        allocationcounter::counting = true;
    }
    ~ScopedAllocationCounter() noexcept { allocationcounter::counting = false; }

    int get() const noexcept { return allocationcounter::count; }
};
