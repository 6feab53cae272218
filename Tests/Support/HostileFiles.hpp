#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tessarune::test {

// A FIFO that nobody writes: reading it blocks until a writer comes. So that a test that reads it
// fails instead of hanging, a watchdog opens the writing end after `patience` (and keeps doing so
// while the test runs) and counts each reader it had to let go. A fixed watchdog deadline, not a
// wait in the test: a test that never reads the FIFO never waits for it.
class UnwrittenFifo {
public:
    explicit UnwrittenFifo(QString path, std::chrono::milliseconds patience = std::chrono::milliseconds(3000))
        : m_path(std::move(path)) {
        EXPECT_EQ(::mkfifo(QFile::encodeName(m_path).constData(), 0600), 0) << m_path.toStdString();
        m_watchdog = std::thread([this, patience] {
            std::unique_lock lock(m_mutex);
            if (m_stop.wait_for(lock, patience, [this] { return m_stopping; })) {
                return;
            }
            while (!m_stop.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_stopping; })) {
                // Succeeds only while a reader waits on the FIFO.
                const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    ++m_rescues;
                    ::close(fd);
                }
            }
        });
    }
    ~UnwrittenFifo() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_stop.notify_all();
        m_watchdog.join();
    }
    UnwrittenFifo(const UnwrittenFifo&) = delete;
    UnwrittenFifo& operator=(const UnwrittenFifo&) = delete;

    const QString& path() const { return m_path; }
    // How many readers were stuck on the FIFO until the watchdog let them go.
    int rescues() const { return m_rescues; }

private:
    QString m_path;
    std::atomic<int> m_rescues{0};
    std::mutex m_mutex;
    std::condition_variable m_stop;
    bool m_stopping = false;
    std::thread m_watchdog;
};

// An SVG icon that is fine in itself but whose <image> names `target` (a FIFO, a terminal, a device).
inline QByteArray svgReferring(const QString& target) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"16\" "
           "height=\"16\" viewBox=\"0 0 16 16\"><rect x=\"2\" y=\"2\" width=\"12\" height=\"12\"/><image x=\"0\" "
           "y=\"0\" width=\"16\" height=\"16\" xlink:href=\"" +
           target.toUtf8() + "\"/></svg>";
}

// An SVG icon with no shapes of its own, whose <image> holds `inner` inline (as `type`, which the
// renderer does not go by): another document that may name a FIFO itself, or hold one more.
inline QByteArray svgHolding(const QByteArray& inner, const QByteArray& type = "image/svg+xml") {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"16\" "
           "height=\"16\" viewBox=\"0 0 16 16\"><image x=\"0\" y=\"0\" width=\"16\" height=\"16\" xlink:href=\"data:" +
           type + ";base64," + inner.toBase64() + "\"/></svg>";
}

} // namespace tessarune::test
