#include "BulkMemory.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace BulkMemory {

#ifdef Q_OS_LINUX

namespace {

constexpr std::size_t hugePageSize = std::size_t(2) << 20;

std::size_t hugeSize(std::size_t bytes)
{
    return (bytes + hugePageSize - 1) & ~(hugePageSize - 1);
}

// Blocks given back are kept a while for the next block of the same size:
// sorting a list or reading a file needs a few arrays of a megabyte or two
// for a moment, and a fresh mapping costs its pages' zeroing each time,
// which on some virtual machines is the largest cost of opening a file.
class Recycler
{
public:
    void *take(std::size_t size)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_blocks.begin(); it != m_blocks.end(); ++it) {
            if (it->second == size) {
                void *p = it->first;
                m_kept -= size;
                m_blocks.erase(it);
                return p;
            }
        }
        return nullptr;
    }

    bool keep(void *p, std::size_t size)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (size > maximumBlock || m_kept + size > maximumKept)
            return false;
        m_blocks.emplace_back(p, size);
        m_kept += size;
        return true;
    }

private:
    static constexpr std::size_t maximumBlock = std::size_t(4) << 20;
    static constexpr std::size_t maximumKept = std::size_t(16) << 20;
    std::mutex m_mutex;
    std::vector<std::pair<void *, std::size_t>> m_blocks;
    std::size_t m_kept = 0;
};

Recycler &recycler()
{
    static Recycler instance;
    return instance;
}

} // namespace

void *allocate(std::size_t bytes)
{
    if (bytes < threshold) {
        if (void *p = std::malloc(bytes ? bytes : 1))
            return p;
        throw std::bad_alloc();
    }
    const std::size_t size = hugeSize(bytes);
    if (void *reused = recycler().take(size))
        return reused;
    // Huge pages fill only aligned stretches of a mapping, so map a huge
    // page more than needed and keep the aligned middle.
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
    else if (!recycler().keep(p, hugeSize(bytes)))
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
