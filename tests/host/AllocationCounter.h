#pragma once

#include <cstddef>
#include <iosfwd>

// Every heap allocation and release of this process (operator new/delete in all forms and the C
// allocator, which the loaded plug-in reaches through the same symbols) passes through counters
// that count only while the calling thread has armed them.
namespace velmor::host
{
#ifndef VELMOR_SANITIZED
 #define VELMOR_SANITIZED 0
#endif

// False in sanitizer builds, where the sanitizers' allocators stay in place and counts stay zero.
constexpr bool allocationsAreCounted = ! VELMOR_SANITIZED;

struct AllocationCount
{
    std::size_t allocations = 0;
    std::size_t releases = 0;
    std::size_t bytes = 0; // requested by the allocations

    std::size_t total() const noexcept { return allocations + releases; }

    AllocationCount& operator+= (const AllocationCount& other) noexcept
    {
        allocations += other.allocations;
        releases += other.releases;
        bytes += other.bytes;
        return *this;
    }

    bool operator== (const AllocationCount& other) const noexcept
    {
        return allocations == other.allocations && releases == other.releases && bytes == other.bytes;
    }
};

// For gtest's messages.
void PrintTo (const AllocationCount& count, std::ostream* stream);

// With VELMOR_HOST_TRACE_ALLOCATIONS=1 in the environment, every counted allocation prints a
// backtrace to stderr (resolve the offsets with addr2line -f -C -e <binary>).

// Counts what the calling thread allocates and releases while it lives.
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept;
    ~ScopedAllocationCounter() noexcept;

    AllocationCount count() const noexcept;

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

private:
    AllocationCount start;
};

template <typename Function>
AllocationCount countAllocations (Function&& function)
{
    ScopedAllocationCounter counter;
    function();
    return counter.count();
}
} // namespace velmor::host
