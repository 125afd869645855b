#pragma once

#include "platform/core/Clock.h"

// A clock that stands still where the test sets it, in place of the program's clock for its
// own lifetime. The server's clock shows the same wall-clock time unless set apart.
class FixedClock final : public Clock {
public:
    explicit FixedClock(const QDateTime &now) : m_previous(Clock::setCurrent(this)) { set(now); }
    // That day at nine in the morning.
    explicit FixedClock(const QDate &today) : FixedClock(QDateTime(today, QTime(9, 0))) { }
    ~FixedClock() override { Clock::setCurrent(m_previous); }
    FixedClock(const FixedClock &) = delete;
    FixedClock &operator=(const FixedClock &) = delete;

    void set(const QDateTime &now)
    {
        m_now = now;
        m_server = asWallClock(now);
    }
    void set(const QDate &today) { set(QDateTime(today, QTime(9, 0))); }
    // The server's clock apart from this PC's: its wall-clock time.
    void setServer(const QDateTime &wallClock) { m_server = asWallClock(wallClock); }

    QDateTime now() const override { return m_now; }
    QDateTime serverNow() const override { return m_server; }

private:
    const Clock *m_previous;
    QDateTime m_now;
    QDateTime m_server;
};
