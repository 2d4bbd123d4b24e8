/*
 * Runs fdatasync on a worker thread that the first request starts. The flags and the first error
 * are shared under one mutex, and requests made during a running sync merge into one further pass.
 */
#include "BackgroundSync.h"

#include <cerrno>
#include <system_error>

#include <unistd.h>

bool BackgroundSync::request()
{
    if (m_cannotStart)
        return false;
    if (!m_thread.joinable()) {
        try {
            m_thread = std::thread([this] { run(); });
        } catch (const std::system_error &) {
            m_cannotStart = true;
            return false;
        }
    }
    {
        const std::lock_guard lock(m_mutex);
        m_requested = true;
    }
    m_wake.notify_one();
    return true;
}

int BackgroundSync::finish()
{
    if (m_thread.joinable()) {
        {
            // A sync asked for still runs: whatever it finds is the writer's
            // own sync's no more, and its failure is not lost.
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    // Read without the lock: after the join no worker can write it.
    return m_error;
}

void BackgroundSync::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_requested || m_stopping; });
        // A pending request goes before stopping, so the last one is still synced.
        if (!m_requested)
            return;
        m_requested = false;
        // Unlocked during the sync, so that request() need not wait for the disk.
        lock.unlock();
        int result;
        do {
            result = ::fdatasync(m_fd);
        } while (result != 0 && errno == EINTR);
        const int error = result == 0 ? 0 : errno;
        lock.lock();
        if (error && !m_error)
            m_error = error;
    }
}
