#include "BulkMemory.h"

#include <cstdint>
#include <cstdlib>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace BulkMemory {

#ifdef Q_OS_LINUX

namespace {

constexpr std::size_t hugePageSize = std::size_t(2) << 20;

} // namespace

std::size_t hugeSize(std::size_t bytes)
{
    return (bytes + hugePageSize - 1) & ~(hugePageSize - 1);
}

void *allocate(std::size_t bytes)
{
    if (bytes < threshold) {
        if (void *p = std::malloc(bytes ? bytes : 1))
            return p;
        throw std::bad_alloc();
    }
    // Huge pages fill only aligned stretches of a mapping, so map a huge
    // page more than needed and keep the aligned middle.
    const std::size_t size = hugeSize(bytes);
    void *p = mmap(nullptr, size + hugePageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t aligned = (start + hugePageSize - 1) & ~std::uintptr_t(hugePageSize - 1);
    if (aligned > start)
        munmap(p, aligned - start);
    if (start + hugePageSize > aligned)
        munmap(reinterpret_cast<void *>(aligned + size), start + hugePageSize - aligned);
    madvise(reinterpret_cast<void *>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<void *>(aligned);
}

void deallocate(void *p, std::size_t bytes) noexcept
{
    if (!p)
        return;
    if (bytes < threshold)
        std::free(p);
    else
        munmap(p, hugeSize(bytes));
}

#else

void *allocate(std::size_t bytes)
{
    if (void *p = std::malloc(bytes ? bytes : 1))
        return p;
    throw std::bad_alloc();
}

void deallocate(void *p, std::size_t) noexcept
{
    std::free(p);
}

#endif

} // namespace BulkMemory
