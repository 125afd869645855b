#include "platform/core/ReconnectBackoff.h"

#include "platform/core/Clock.h"

#include <QRandomGenerator>

namespace {

qint64 now()
{
    return Clock::current().elapsedMs();
}

} // namespace

qint64 ReconnectBackoff::stepMs(int attempt)
{
    qint64 step = kFirstStepMs;
    for (int i = 0; i < attempt && step < kLongestStepMs; ++i)
        step *= 2;
    return qMin(step, kLongestStepMs);
}

void ReconnectBackoff::lost()
{
    if (m_lastAttemptAt >= 0 && now() - m_lastAttemptAt >= kQuietMs)
        settled();
}

bool ReconnectBackoff::mayAttempt() const
{
    return m_attempts == 0 || now() >= m_nextAt;
}

void ReconnectBackoff::attempted()
{
    const qint64 step = stepMs(m_attempts);
    m_lastAttemptAt = now();
    m_nextAt = m_lastAttemptAt + shortestWaitMs(m_attempts) + qint64(QRandomGenerator::global()->bounded(step / 2 + 1));
    ++m_attempts;
}

void ReconnectBackoff::settled()
{
    m_attempts = 0;
    m_nextAt = 0;
    m_lastAttemptAt = -1;
}
