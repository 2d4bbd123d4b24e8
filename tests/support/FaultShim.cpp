// Loaded with LD_PRELOAD into velkaro-cli by the tests, it makes chosen
// system calls fail, as a full disk, a refused owner change or a thread
// limit would, at exactly the call a test names:
//   VELKARO_FAIL_PWRITE_FROM=N   the Nth pwrite and every later one: ENOSPC
//   VELKARO_FAIL_PWRITE_AT=N     the Nth pwrite only: ENOSPC
//   VELKARO_FAIL_FCHOWN=1        every fchown: EPERM
//   VELKARO_FAIL_THREADS_AFTER=N pthread_create after N threads (0: every
//                                one): EAGAIN
//   VELKARO_FAIL_FDATASYNC=1     every fdatasync: EIO, as a disk that
//                                fails to write back what it was given
// Calls are counted from 1, over the whole process.

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include <dlfcn.h>
#include <pthread.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

long setting(const char *name)
{
    const char *value = std::getenv(name);
    return value ? std::atol(value) : 0;
}

std::atomic<long> pwrites{0};
std::atomic<long> threads{0};

bool pwriteFails()
{
    const long n = ++pwrites;
    const long from = setting("VELKARO_FAIL_PWRITE_FROM");
    const long at = setting("VELKARO_FAIL_PWRITE_AT");
    return (from > 0 && n >= from) || (at > 0 && n == at);
}

template<typename F>
F next(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

ssize_t pwrite64(int fd, const void *data, size_t size, off64_t offset)
{
    if (pwriteFails()) {
        errno = ENOSPC;
        return -1;
    }
    static const auto real = next<ssize_t (*)(int, const void *, size_t, off64_t)>("pwrite64");
    return real(fd, data, size, offset);
}

ssize_t pwrite(int fd, const void *data, size_t size, off_t offset)
{
    return pwrite64(fd, data, size, off64_t(offset));
}

int fchown(int fd, uid_t owner, gid_t group)
{
    if (setting("VELKARO_FAIL_FCHOWN")) {
        errno = EPERM;
        return -1;
    }
    static const auto real = next<int (*)(int, uid_t, gid_t)>("fchown");
    return real(fd, owner, group);
}

int fdatasync(int fd)
{
    if (setting("VELKARO_FAIL_FDATASYNC")) {
        errno = EIO;
        return -1;
    }
    static const auto real = next<int (*)(int)>("fdatasync");
    return real(fd);
}

int pthread_create(pthread_t *thread, const pthread_attr_t *attributes, void *(*start)(void *), void *argument)
{
    if (std::getenv("VELKARO_FAIL_THREADS_AFTER") && ++threads > setting("VELKARO_FAIL_THREADS_AFTER"))
        return EAGAIN;
    static const auto real =
        next<int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *)>("pthread_create");
    return real(thread, attributes, start, argument);
}

} // extern "C"
