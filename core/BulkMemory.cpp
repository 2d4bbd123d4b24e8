#include "BulkMemory.h"

#include <cstdlib>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace BulkMemory {

#ifdef Q_OS_LINUX

namespace {

constexpr std::size_t pageSize = 4096;
constexpr std::size_t hugePageSize = std::size_t(2) << 20;

std::size_t mappedSize(std::size_t bytes)
{
    return (bytes + pageSize - 1) & ~(pageSize - 1);
}

} // namespace

void *allocate(std::size_t bytes)
{
    if (bytes < threshold) {
        if (void *p = std::malloc(bytes ? bytes : 1))
            return p;
        throw std::bad_alloc();
    }
    void *p = mmap(nullptr, mappedSize(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    // Only whole huge pages inside the mapping can be backed by them; the
    // hint is harmless where the system has none.
    if (bytes >= hugePageSize)
        madvise(p, mappedSize(bytes), MADV_HUGEPAGE);
    return p;
}

void deallocate(void *p, std::size_t bytes) noexcept
{
    if (!p)
        return;
    if (bytes < threshold)
        std::free(p);
    else
        munmap(p, mappedSize(bytes));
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
