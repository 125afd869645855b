#pragma once

#include <QtGlobal>

// When a lost connection may be opened again. The first attempt after a loss goes at once, for
// the action that met the loss or the next one; every later attempt waits a step that doubles
// up to a few seconds, however often timers or the repeats of one action ask in between. A
// user's own action is not held by these waits (DbConnection::UserAction): it tries once, at
// once, and its attempt counts as one of the steps. Each wait holds a random part, so that the
// PCs of a ward, which lose their server in the same moment, spread their attempts: a server
// that has just taken over is not flooded with connections while it starts serving. The waits
// run on the program's clock (Clock::elapsedMs), which a test can move on by hand.
class ReconnectBackoff {
public:
    // The shortest and longest step, before the random part shortens it by up to a half. The
    // longest step is how long after the new primary starts serving the last PC of a ward may
    // still wait; halving it doubles the attempts a server meets while none takes writes
    // (about one a second from each PC at two seconds).
    static constexpr qint64 kFirstStepMs = 250;
    static constexpr qint64 kLongestStepMs = 2000;
    // A loss this long after the last attempt is a new one: its first attempt goes at once.
    static constexpr qint64 kQuietMs = 30000;

    // The connection was lost (or refused the session it was given).
    void lost();
    // Whether an attempt may be made now, outside a user's own action.
    bool mayAttempt() const;
    // An attempt was made, whether it connected or not: the next one waits one step longer.
    void attempted();
    // A new connection was opened on purpose (a login): a later loss starts anew.
    void settled();

    // The wait after the attempt numbered attempt (0 the first), before and after the random part.
    static qint64 stepMs(int attempt);
    static qint64 shortestWaitMs(int attempt) { return stepMs(attempt) / 2; }

private:
    int m_attempts = 0; // since the connection was last sound
    qint64 m_nextAt = 0; // when the next attempt may be made, on the program's clock
    qint64 m_lastAttemptAt = -1; // -1: none since the connection was last sound
};
