#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

// Syncs a file that is being written on a thread of its own, each time the
// writer asks, while the writer goes on. A disk that holds what it is sent
// in a cache until it is told to flush (a virtual disk keeps it in its
// host's) makes a sync wait for everything unsynced: asking it to start
// writing (sync_file_range) does not flush that cache. Synced a stretch at
// a time behind the writing, a 40 MB save's last sync took 4 ms instead of
// 28 on this project's machine.
class BackgroundSync
{
public:
    explicit BackgroundSync(int fd) : m_fd(fd) {}
    // Waits for the syncs asked for.
    ~BackgroundSync() { finish(); }
    BackgroundSync(const BackgroundSync &) = delete;
    BackgroundSync &operator=(const BackgroundSync &) = delete;

    // Has what was written until now synced soon, and returns at once. False
    // when no thread can be started: the writer's own sync does it all then.
    bool request();
    // Waits for the syncs asked for and stops the thread. Returns the
    // error of the first sync that failed, or 0: the kernel reports a failed
    // write-back to one sync only, so the writer's own sync may not see it.
    int finish();

private:
    void run();

    const int m_fd;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_requested = false;
    bool m_stopping = false;
    bool m_cannotStart = false;
    int m_error = 0;
    std::thread m_thread;
};
