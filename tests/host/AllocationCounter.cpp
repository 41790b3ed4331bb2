/*
 * Replaces the C allocator and operator new and delete for the whole process, so that a thread can
 * measure its own heap use. Each replacement notes the call and then passes it to glibc's __libc_
 * functions. The notes go into thread-local running totals, and only while a
 * ScopedAllocationCounter has armed the calling thread. A counter remembers the totals at its
 * start and reports the difference, so the totals are never reset.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <execinfo.h>
#include <malloc.h>
#include <new>
#include <ostream>
#include <unistd.h>

// glibc's own allocator, under the names it keeps for replacements like this one.
extern "C"
{
// The replacements must call these rather than malloc and its kin, which would lead back into
// themselves.
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void __libc_free (void*);
void* __libc_memalign (std::size_t, std::size_t);
void* __libc_valloc (std::size_t);
void* __libc_pvalloc (std::size_t);
}

namespace
{
// Constant-initialised thread locals of the executable: reading them never allocates.
thread_local int armedDepth = 0;
// These totals only grow; a counter's result is the distance from its own starting point.
thread_local std::size_t allocationCount = 0;
thread_local std::size_t releaseCount = 0;
thread_local std::size_t allocatedBytes = 0;
bool traceAllocations = false;

void printBacktrace() noexcept
{
    // Disarmed meanwhile: backtrace() may allocate the first time it runs.
    --armedDepth;
    void* frames[32];
    // Writes straight to the descriptor, whereas backtrace_symbols() would allocate its result
    // with malloc.
    backtrace_symbols_fd (frames, backtrace (frames, 32), STDERR_FILENO);
    [[maybe_unused]] const auto written = write (STDERR_FILENO, "----\n", 5);
    ++armedDepth;
}

// Runs before the allocator is called, so a request that then fails is counted too.
inline void noteAllocation (std::size_t size) noexcept
{
    if (armedDepth > 0)
    {
        ++allocationCount;
        allocatedBytes += size;

        if (traceAllocations)
            printBacktrace();
    }
}

inline void noteRelease (void* pointer) noexcept
{
    // Freeing null releases nothing and is not counted.
    if (pointer != nullptr && armedDepth > 0)
        ++releaseCount;
}

// Goes to glibc directly, so it has to note the allocation itself, unlike newOrThrow. Small
// alignments are raised to pointer size, for example 4 to 8 on a 64-bit system, and an empty
// request asks for one byte; the noted size stays the one requested.
void* allocateAligned (std::size_t size, std::size_t alignment) noexcept
{
    noteAllocation (size);
    return __libc_memalign (alignment < sizeof (void*) ? sizeof (void*) : alignment, size == 0 ? 1 : size);
}

void* newOrThrow (std::size_t size)
{
    // The replaced malloc does the counting, so noting it here as well would count each new twice.
    if (auto* pointer = std::malloc (size == 0 ? 1 : size))
        return pointer;
    throw std::bad_alloc();
}

void* newAlignedOrThrow (std::size_t size, std::align_val_t alignment)
{
    if (auto* pointer = allocateAligned (size, static_cast<std::size_t> (alignment)))
        return pointer;
    throw std::bad_alloc();
}
} // namespace

namespace velmor::host
{
void PrintTo (const AllocationCount& count, std::ostream* stream)
{
    *stream << count.allocations << " allocations (" << count.bytes << " bytes), " << count.releases << " releases";
}

// Counters may nest, because arming is a depth and each has its own start. If the outer one starts
// at 10 allocations and the inner at 12, then at 15 they report 5 and 3. A counter must be read
// and destroyed on the thread that made it, since the totals and the depth are thread-local.
ScopedAllocationCounter::ScopedAllocationCounter() noexcept
    : start { allocationCount, releaseCount, allocatedBytes }
{
    // The environment is read once per process, so changing the variable after the first counter
    // has no effect.
    static const bool trace = [] { const char* v = std::getenv ("VELMOR_HOST_TRACE_ALLOCATIONS"); return v != nullptr && *v == '1'; }();
    traceAllocations = trace;
    ++armedDepth;
}

ScopedAllocationCounter::~ScopedAllocationCounter() noexcept
{
    --armedDepth;
}

AllocationCount ScopedAllocationCounter::count() const noexcept
{
    // May be called repeatedly while the counter lives; each call gives the sum since
    // construction.
    return { allocationCount - start.allocations, releaseCount - start.releases, allocatedBytes - start.bytes };
}
} // namespace velmor::host

//==============================================================================
// Sanitizer builds keep their own allocators: nothing is replaced and nothing is counted.
#if ! VELMOR_SANITIZED
extern "C"
{
void* malloc (std::size_t size) noexcept
{
    noteAllocation (size);
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size) noexcept
{
    noteAllocation (count * size);
    return __libc_calloc (count, size);
}

void* realloc (void* pointer, std::size_t size) noexcept
{
    // A resize counts as one allocation of the full new size and no release, even if the block
    // stays in place: growing 100 bytes to 150 adds 150.
    noteAllocation (size);
    return __libc_realloc (pointer, size);
}

void free (void* pointer) noexcept
{
    noteRelease (pointer);
    __libc_free (pointer);
}

void* memalign (std::size_t alignment, std::size_t size) noexcept
{
    noteAllocation (size);
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
{
    noteAllocation (size);
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
{
    // A power of two shares no bit with the number below it: 16 & 15 is 0, while 24 & 23 is 16 and
    // is refused. Refused calls return before being counted.
    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return 22; // EINVAL

    noteAllocation (size);
    auto* pointer = __libc_memalign (alignment, size);
    // Failure is reported through the return value, and the caller's pointer is left untouched.
    if (pointer == nullptr)
        return 12; // ENOMEM

    *result = pointer;
    return 0;
}

void* valloc (std::size_t size) noexcept
{
    noteAllocation (size);
    return __libc_valloc (size);
}

void* pvalloc (std::size_t size) noexcept
{
    noteAllocation (size);
    return __libc_pvalloc (size);
}
}

//==============================================================================
void* operator new (std::size_t size)                                       { return newOrThrow (size); }
void* operator new[] (std::size_t size)                                     { return newOrThrow (size); }
// The nothrow forms hand malloc's null to the caller instead of throwing.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept       { return std::malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept     { return std::malloc (size == 0 ? 1 : size); }
void* operator new (std::size_t size, std::align_val_t alignment)           { return newAlignedOrThrow (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment)         { return newAlignedOrThrow (size, alignment); }

// Passes on null when the allocation fails, where the throwing aligned form raises bad_alloc.
void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateAligned (size, static_cast<std::size_t> (alignment));
}

void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateAligned (size, static_cast<std::size_t> (alignment));
}

// Every form of delete ends in the replaced free, which counts the release once. Size and
// alignment can be ignored because glibc frees memalign blocks the same way as malloc blocks.
void operator delete (void* pointer) noexcept                                           { std::free (pointer); }
void operator delete[] (void* pointer) noexcept                                         { std::free (pointer); }
void operator delete (void* pointer, std::size_t) noexcept                              { std::free (pointer); }
void operator delete[] (void* pointer, std::size_t) noexcept                            { std::free (pointer); }
void operator delete (void* pointer, const std::nothrow_t&) noexcept                    { std::free (pointer); }
void operator delete[] (void* pointer, const std::nothrow_t&) noexcept                  { std::free (pointer); }
void operator delete (void* pointer, std::align_val_t) noexcept                         { std::free (pointer); }
void operator delete[] (void* pointer, std::align_val_t) noexcept                       { std::free (pointer); }
void operator delete (void* pointer, std::size_t, std::align_val_t) noexcept            { std::free (pointer); }
void operator delete[] (void* pointer, std::size_t, std::align_val_t) noexcept          { std::free (pointer); }
void operator delete (void* pointer, std::align_val_t, const std::nothrow_t&) noexcept  { std::free (pointer); }
void operator delete[] (void* pointer, std::align_val_t, const std::nothrow_t&) noexcept { std::free (pointer); }
#endif
