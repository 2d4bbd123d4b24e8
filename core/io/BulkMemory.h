#pragma once

#include <QtGlobal>

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

// Memory for the few large arrays that grow with a transcript (its bytes,
// one entry per line, a sorted list's strings). Blocks from 256 KiB on are
// mapped whole huge pages at a time, with a hint for transparent huge pages
// where the system has them: filling a 40 MB transcript then costs a few
// dozen page faults instead of ten thousand, which on some virtual machines
// is most of the time of opening a file. The price is up to 2 MiB of
// memory for each such block.
namespace BulkMemory {

constexpr std::size_t threshold = std::size_t(256) << 10;

void *allocate(std::size_t bytes);
void deallocate(void *p, std::size_t bytes) noexcept;

// A std::allocator for such arrays; small ones come from the ordinary heap.
template<typename T>
struct Allocator
{
    using value_type = T;

    Allocator() noexcept = default;
    template<typename U>
    Allocator(const Allocator<U> &) noexcept {}

    T *allocate(std::size_t n) { return static_cast<T *>(BulkMemory::allocate(n * sizeof(T))); }
    void deallocate(T *p, std::size_t n) noexcept { BulkMemory::deallocate(p, n * sizeof(T)); }

    template<typename U>
    bool operator==(const Allocator<U> &) const noexcept { return true; }
};

// A vector of such an array.
template<typename T>
using Vector = std::vector<T, Allocator<T>>;

// A fixed-size byte block that owns its memory; its contents are not
// initialised.
class Block
{
public:
    explicit Block(std::size_t size)
        : m_data(static_cast<char *>(allocate(size ? size : 1)))
        , m_size(size)
    {
    }
    ~Block() { deallocate(m_data, m_size ? m_size : 1); }
    Block(const Block &) = delete;
    Block &operator=(const Block &) = delete;

    char *data() { return m_data; }
    const char *data() const { return m_data; }
    std::size_t size() const { return m_size; }

private:
    char *m_data;
    std::size_t m_size;
};

// Storage that entries are appended to and never freed one by one: a list's
// strings, a spelling table's bytes. The blocks are shared, so a copy of a
// list points into them without copying; a copy that grows starts a block
// of its own.
class Arena
{
public:
    Arena() = default;
    Arena(const Arena &other) : m_blocks(other.m_blocks) {}
    Arena &operator=(const Arena &other);
    Arena(Arena &&other) noexcept;
    Arena &operator=(Arena &&other) noexcept;

    // `size` bytes at a multiple of `alignment`, valid as long as the arena
    // or a copy of it.
    char *allocate(std::size_t size, std::size_t alignment = 1);
    // Makes the next allocations of up to `size` bytes in all come from one
    // block.
    void reserve(std::size_t size);
    // Keeps a block that holds entries (a file's bytes) alive with the arena.
    void adopt(std::shared_ptr<Block> block);
    // The part of the last allocation beyond `used` bytes goes back.
    void shrinkLast(char *start, std::size_t used);
    void clear();

private:
    std::vector<std::shared_ptr<Block>> m_blocks;
    char *m_next = nullptr;
    std::size_t m_free = 0;
};

} // namespace BulkMemory
