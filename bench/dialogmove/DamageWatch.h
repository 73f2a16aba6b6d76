#pragma once

#include <QElapsedTimer>
#include <QtGlobal>
#include <atomic>
#include <thread>

// What a window shows changing on screen: the Damage reports of one X window, and the windows
// leaving the screen (a cover over it going), read on a thread of its own over a connection of
// its own. A report smaller than kMinArea (an entry's blinking caret) is not counted as the
// window showing something new.
class DamageWatch final
{
    Q_DISABLE_COPY_MOVE(DamageWatch)
public:
    static constexpr int kMinArea = 400; // px²

    // Times on `clock`; the watch starts at once and ends with the object.
    DamageWatch(unsigned long window, const QElapsedTimer &clock);
    ~DamageWatch();

    bool isWatching() const { return m_watching; }
    // When the window last showed something new, -1 before it did.
    qint64 lastPaint() const { return m_lastPaint; }
    // When a window last left the screen, -1 before one did.
    qint64 lastUnmap() const { return m_lastUnmap; }
    void forget()
    {
        m_lastPaint = -1;
        m_lastUnmap = -1;
    }

private:
    unsigned long m_window;
    const QElapsedTimer &m_clock;
    std::atomic<bool> m_watching{false};
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_lastPaint{-1};
    std::atomic<qint64> m_lastUnmap{-1};
    std::thread m_thread;
};
