// velkaro-floor LIST TRANSCRIPT OUTPUT
//
// The least that velkaro-cli's job takes, as a yardstick for the benchmark:
// plain C++ with no Qt, no Unicode and no checks. It reads the list (one
// entry a line, the first of entries equal but for case wins), then streams
// the CTM transcript a megabyte at a time: where a line's fifth field equals
// an entry when ASCII case is ignored, the entry's spelling is written over
// it, and the bytes go out as they came (no byte-order mark, the line ends
// as read, no sync).
//
// Equal but for ASCII case means equal in length, so the spelling fits in
// the field's place and a piece is rewritten where it lies.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const char *what, const char *path)
{
    std::fprintf(stderr, "velkaro-floor: %s: %s\n", path, what);
    std::exit(1);
}

struct Bytes
{
    std::unique_ptr<char[]> data;
    size_t size = 0;
};

Bytes readFile(const char *path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail(std::strerror(errno), path);
    struct stat st = {};
    if (::fstat(fd, &st) != 0)
        fail(std::strerror(errno), path);
    Bytes bytes;
    // Uninitialised: every byte is read into it.
    bytes.data.reset(new char[size_t(st.st_size) + 1]);
    while (bytes.size < size_t(st.st_size)) {
        const ssize_t n = ::read(fd, bytes.data.get() + bytes.size, size_t(st.st_size) - bytes.size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail(std::strerror(errno), path);
        if (n == 0)
            break;
        bytes.size += size_t(n);
    }
    ::close(fd);
    return bytes;
}

void writeAll(int fd, const char *data, size_t size, const char *path)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail(std::strerror(errno), path);
        data += n;
        size -= size_t(n);
    }
}

inline unsigned char lower(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? c | 0x20 : c;
}

inline uint64_t hashLower(const unsigned char *p, size_t n)
{
    uint64_t h = 14695981039346656037ull; // FNV-1a
    for (size_t i = 0; i < n; ++i)
        h = (h ^ lower(p[i])) * 1099511628211ull;
    return h;
}

// The list: open addressing over the entries, keyed by their bytes with
// ASCII case ignored.
class List
{
public:
    explicit List(Bytes bytes) : m_bytes(std::move(bytes))
    {
        const char *p = m_bytes.data.get();
        const char *end = p + m_bytes.size;
        if (m_bytes.size >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0)
            p += 3;
        std::vector<Entry> entries;
        while (p < end) {
            const char *stop = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
            if (!stop)
                stop = end;
            size_t n = size_t(stop - p);
            if (n > 0 && p[n - 1] == '\r')
                --n;
            if (n > 0)
                entries.push_back({hashLower(reinterpret_cast<const unsigned char *>(p), n), p, uint32_t(n)});
            p = stop + 1;
        }
        size_t capacity = 16;
        while (capacity < entries.size() * 2)
            capacity *= 2;
        m_mask = capacity - 1;
        m_slots.assign(capacity, Entry{0, nullptr, 0});
        for (const Entry &e : entries) {
            for (size_t i = e.hash & m_mask;; i = (i + 1) & m_mask) {
                if (!m_slots[i].text) {
                    m_slots[i] = e;
                    break;
                }
                if (m_slots[i].hash == e.hash && equalIgnoringCase(m_slots[i], e.text, e.size))
                    break; // the first spelling stays
            }
        }
    }

    // The spelling of the entry equal to [p, p + n) but for case, or null.
    const char *find(const unsigned char *p, size_t n) const
    {
        const uint64_t h = hashLower(p, n);
        for (size_t i = h & m_mask; m_slots[i].text; i = (i + 1) & m_mask) {
            if (m_slots[i].hash == h && equalIgnoringCase(m_slots[i], reinterpret_cast<const char *>(p), n))
                return m_slots[i].text;
        }
        return nullptr;
    }

private:
    struct Entry
    {
        uint64_t hash;
        const char *text;
        uint32_t size;
    };

    static bool equalIgnoringCase(const Entry &e, const char *text, size_t n)
    {
        if (e.size != n)
            return false;
        for (size_t i = 0; i < n; ++i) {
            if (lower(static_cast<unsigned char>(e.text[i])) != lower(static_cast<unsigned char>(text[i])))
                return false;
        }
        return true;
    }

    Bytes m_bytes;
    std::vector<Entry> m_slots;
    size_t m_mask = 0;
};

inline bool blank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// Rewrites the fifth field of each line in [p, end), which holds whole lines.
size_t rewrite(const List &list, unsigned char *p, unsigned char *end)
{
    size_t rewritten = 0;
    while (p < end) {
        auto *lineEnd = static_cast<unsigned char *>(std::memchr(p, '\n', size_t(end - p)));
        if (!lineEnd)
            lineEnd = end;
        unsigned char *field = nullptr;
        unsigned char *q = p;
        for (int i = 0; i < 5; ++i) {
            while (q < lineEnd && blank(*q))
                ++q;
            field = q;
            while (q < lineEnd && !blank(*q))
                ++q;
        }
        if (q > field) {
            if (const char *spelling = list.find(field, size_t(q - field))) {
                std::memcpy(field, spelling, size_t(q - field));
                ++rewritten;
            }
        }
        p = lineEnd + 1;
    }
    return rewritten;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: velkaro-floor LIST TRANSCRIPT OUTPUT\n");
        return 2;
    }
    const List list(readFile(argv[1]));
    const int in = ::open(argv[2], O_RDONLY | O_CLOEXEC);
    if (in < 0)
        fail(std::strerror(errno), argv[2]);
    const int out = ::open(argv[3], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0)
        fail(std::strerror(errno), argv[3]);

    // A megabyte read after what is left of the last piece's unfinished
    // line; the buffer grows only for a line longer than what it holds.
    const size_t piece = size_t(1) << 20;
    std::vector<unsigned char> buffer(2 * piece);
    size_t held = 0;
    size_t rewritten = 0;
    while (true) {
        if (buffer.size() - held < piece)
            buffer.resize(held + piece);
        const ssize_t n = ::read(in, buffer.data() + held, piece);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail(std::strerror(errno), argv[2]);
        held += size_t(n);
        unsigned char *begin = buffer.data();
        unsigned char *end = begin + held;
        if (n > 0) {
            // Up to the last line break; the rest waits for the next read.
            while (end > begin && end[-1] != '\n')
                --end;
        }
        rewritten += rewrite(list, begin, end);
        writeAll(out, reinterpret_cast<const char *>(begin), size_t(end - begin), argv[3]);
        const size_t done = size_t(end - begin);
        std::memmove(begin, end, held - done);
        held -= done;
        if (n == 0)
            break;
    }
    ::close(in);
    if (::close(out) != 0)
        fail(std::strerror(errno), argv[3]);
    std::fprintf(stderr, "%zu lines rewritten\n", rewritten);
    return 0;
}
