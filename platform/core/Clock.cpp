/*
 * Holds the replaceable current clock: a pointer set by tests and not owned here, falling back to
 * the process-wide SystemClock.
 */
#include "platform/core/Clock.h"

#include <chrono>

namespace {

const Clock *g_current = nullptr;

} // namespace

const Clock &Clock::current()
{
    return g_current ? *g_current : SystemClock::instance();
}

const Clock *Clock::setCurrent(const Clock *clock)
{
    const Clock *previous = g_current;
    g_current = clock;
    return previous;
}

qint64 Clock::elapsedMs() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

SystemClock &SystemClock::instance()
{
    static SystemClock clock;
    return clock;
}

void SystemClock::setServerTimeReader(ServerTimeReader reader)
{
    m_serverTime = std::move(reader);
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

QDateTime SystemClock::serverNow() const
{
    // Without a reader, the PC's local time is relabelled and used as the server time.
    return m_serverTime ? m_serverTime() : asWallClock(now());
}

QDateTime asWallClock(const QDateTime &time)
{
    // The fields are copied, not converted: 09:00 local time becomes 09:00 UTC.
    return QDateTime(time.date(), time.time(), Qt::UTC);
}
