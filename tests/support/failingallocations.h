#pragma once

// Makes an allocation fail on purpose, as when the system runs out of
// memory: while a FailingAllocations lives, the allocation number `failAt`
// (counted from 0) of at least `fromBytes` bytes made by its own thread
// returns nothing, so that new throws std::bad_alloc and Qt's containers
// their own. Only big allocations count: those are the table's bytes and
// rows, where running out happens, while a program that cannot get a few
// bytes cannot go on anyway (Qt itself does not survive that).
//
// Works by putting malloc, calloc and realloc of the test program in front
// of the C library's: include it in one file of a test program only. Not
// under AddressSanitizer, which keeps the allocator for itself.

#include <cerrno>
#include <cstddef>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define TABWICK_ALLOCATION_HOOK 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TABWICK_ALLOCATION_HOOK 0
#endif
#endif
#ifndef TABWICK_ALLOCATION_HOOK
#define TABWICK_ALLOCATION_HOOK 1
#endif

namespace failing {
inline thread_local bool armed = false;
inline thread_local long left = 0;
inline thread_local std::size_t fromBytes = 0;
inline thread_local bool failed = false;

inline bool fails(std::size_t size)
{
    if (!armed || size < fromBytes)
        return false;
    if (left-- != 0)
        return false;
    failed = true;
    errno = ENOMEM;
    return true;
}
} // namespace failing

class FailingAllocations
{
public:
    static constexpr bool Available = TABWICK_ALLOCATION_HOOK;

    FailingAllocations(long failAt, std::size_t fromBytes)
    {
        failing::left = failAt;
        failing::fromBytes = fromBytes;
        failing::failed = false;
        failing::armed = true;
    }
    ~FailingAllocations() { failing::armed = false; }
    FailingAllocations(const FailingAllocations &) = delete;
    FailingAllocations &operator=(const FailingAllocations &) = delete;

    // Whether an allocation was made to fail.
    bool failed() const { return failing::failed; }
};

#if TABWICK_ALLOCATION_HOOK
extern "C" {
void *__libc_malloc(std::size_t size) noexcept;
void *__libc_calloc(std::size_t count, std::size_t size) noexcept;
void *__libc_realloc(void *block, std::size_t size) noexcept;

void *malloc(std::size_t size) noexcept
{
    return failing::fails(size) ? nullptr : __libc_malloc(size);
}

void *calloc(std::size_t count, std::size_t size) noexcept
{
    return failing::fails(count * size) ? nullptr : __libc_calloc(count, size);
}

void *realloc(void *block, std::size_t size) noexcept
{
    return failing::fails(size) ? nullptr : __libc_realloc(block, size);
}
}
#endif
