#include "BulkMemory.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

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
// Each thread keeps the blocks it freed, so no lock is needed.
struct Recycler
{
    static constexpr std::size_t maximumBlock = std::size_t(4) << 20;
    static constexpr std::size_t maximumKept = std::size_t(16) << 20;
    static constexpr int maximumCount = 16;

    void *blocks[maximumCount];
    std::size_t sizes[maximumCount];
    int count;
    std::size_t kept;
    // Set when the thread ends; a block freed after that (by a static
    // object, say) is unmapped at once.
    bool closed;

    void *take(std::size_t size)
    {
        for (int i = 0; i < count; ++i) {
            if (sizes[i] == size) {
                void *p = blocks[i];
                kept -= size;
                --count;
                blocks[i] = blocks[count];
                sizes[i] = sizes[count];
                return p;
            }
        }
        return nullptr;
    }

    bool keep(void *p, std::size_t size)
    {
        if (closed || size > maximumBlock || kept + size > maximumKept || count == maximumCount)
            return false;
        blocks[count] = p;
        sizes[count] = size;
        ++count;
        kept += size;
        return true;
    }

    void release()
    {
        for (int i = 0; i < count; ++i)
            munmap(blocks[i], sizes[i]);
        count = 0;
        kept = 0;
        closed = true;
    }
};

// Trivially destructible, so it outlives everything else of its thread.
thread_local Recycler kept{};

// Gives the thread's kept blocks back when the thread ends.
struct ReleaseAtThreadEnd
{
    ~ReleaseAtThreadEnd() { kept.release(); }
};

Recycler &recycler()
{
    static thread_local ReleaseAtThreadEnd release;
    static_cast<void>(&release); // constructed with the thread's first block
    return kept;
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

namespace {

// A small list stays small; past its first block an arena grows by huge
// pages.
constexpr std::size_t firstArenaBlock = 64 * 1024;
constexpr std::size_t secondArenaBlock = 2 * 1024 * 1024;
constexpr std::size_t largestArenaBlock = 8 * 1024 * 1024;

} // namespace

Arena &Arena::operator=(const Arena &other)
{
    if (this != &other) {
        m_blocks = other.m_blocks;
        m_next = nullptr;
        m_free = 0;
    }
    return *this;
}

Arena::Arena(Arena &&other) noexcept
    : m_blocks(std::move(other.m_blocks))
    , m_next(std::exchange(other.m_next, nullptr))
    , m_free(std::exchange(other.m_free, 0))
{
    other.m_blocks.clear();
}

// The moved-from arena must not keep writing into the blocks it gave away.
Arena &Arena::operator=(Arena &&other) noexcept
{
    if (this != &other) {
        m_blocks = std::move(other.m_blocks);
        other.m_blocks.clear();
        m_next = std::exchange(other.m_next, nullptr);
        m_free = std::exchange(other.m_free, 0);
    }
    return *this;
}

void Arena::reserve(std::size_t size)
{
    if (size <= m_free)
        return;
    std::size_t blockSize = firstArenaBlock;
    if (!m_blocks.empty())
        blockSize = std::clamp(m_blocks.back()->size() * 2, secondArenaBlock, largestArenaBlock);
    blockSize = std::max(blockSize, size);
    m_blocks.push_back(std::make_shared<Block>(blockSize));
    m_next = m_blocks.back()->data();
    m_free = blockSize;
}

char *Arena::allocate(std::size_t size, std::size_t alignment)
{
    const std::size_t skip = (alignment - (reinterpret_cast<std::uintptr_t>(m_next) % alignment)) % alignment;
    if (skip + size > m_free) {
        reserve(size + alignment - 1);
        return allocate(size, alignment);
    }
    char *p = m_next + skip;
    m_next = p + size;
    m_free -= skip + size;
    return p;
}

void Arena::shrinkLast(char *start, std::size_t used)
{
    m_free += std::size_t(m_next - start) - used;
    m_next = start + used;
}

void Arena::adopt(std::shared_ptr<Block> block)
{
    // Keeps the free tail of the current block usable.
    m_blocks.insert(m_blocks.empty() ? m_blocks.end() : m_blocks.end() - 1, std::move(block));
}

void Arena::clear()
{
    m_blocks.clear();
    m_next = nullptr;
    m_free = 0;
}

} // namespace BulkMemory
