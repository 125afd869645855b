#include "platform/core/ReconnectBackoff.h"

#include <QRandomGenerator>

qint64 ReconnectBackoff::stepMs(int attempt)
{
    qint64 step = kFirstStepMs;
    for (int i = 0; i < attempt && step < kLongestStepMs; ++i)
        step *= 2;
    return qMin(step, kLongestStepMs);
}

void ReconnectBackoff::lost()
{
    if (m_lastAttempt.isValid() && m_lastAttempt.hasExpired(kQuietMs))
        settled();
}

bool ReconnectBackoff::mayAttempt() const
{
    return m_attempts == 0 || m_next.hasExpired();
}

void ReconnectBackoff::attempted()
{
    const qint64 step = stepMs(m_attempts);
    m_next = QDeadlineTimer(shortestWaitMs(m_attempts) + qint64(QRandomGenerator::global()->bounded(step / 2 + 1)),
                            Qt::PreciseTimer);
    m_lastAttempt.start();
    ++m_attempts;
}

void ReconnectBackoff::settled()
{
    m_attempts = 0;
    m_next = QDeadlineTimer();
    m_lastAttempt.invalidate();
}

qint64 ReconnectBackoff::remainingMs() const
{
    return mayAttempt() ? 0 : m_next.remainingTime();
}
