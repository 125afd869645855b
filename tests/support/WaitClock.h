#pragma once

#include "platform/core/Clock.h"

// A clock whose time for waits moves only when the test moves it (pass), in place of the
// program's clock for its own lifetime: a wait between attempts to reach a lost server is over
// when the test says so, at once. It starts where the clock it replaces stood, so that a wait
// begun before goes on from there; dates and times are those of the clock it replaces.
class WaitClock final : public Clock {
public:
    WaitClock() : m_previous(Clock::setCurrent(this)), m_elapsed(previous().elapsedMs()) { }
    ~WaitClock() override { Clock::setCurrent(m_previous); }
    WaitClock(const WaitClock &) = delete;
    WaitClock &operator=(const WaitClock &) = delete;

    void pass(qint64 ms) { m_elapsed += ms; }

    QDateTime now() const override { return previous().now(); }
    QDateTime serverNow() const override { return previous().serverNow(); }
    qint64 elapsedMs() const override { return m_elapsed; }

private:
    const Clock &previous() const { return m_previous ? *m_previous : SystemClock::instance(); }

    const Clock *m_previous;
    qint64 m_elapsed;
};
