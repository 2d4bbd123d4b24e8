#pragma once

#include <QtGlobal>

#include <cstddef>
#include <memory>
#include <new>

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

} // namespace BulkMemory
