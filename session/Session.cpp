#include "session/Session.h"

#include "data/ServerTime.h"
#include "platform/core/Clock.h"
#include "session/UntDM.h"

void Session::reset()
{
    *this = Session();
}

DbConnection &Session::db() const
{
    return dmMAIN->ADOCPOST;
}

Session &session()
{
    static Session current;
    // The server's clock is the one of the session's connection.
    static const bool serverClockWired = [] {
        SystemClock::instance().setServerTimeReader([] { return GetServerDateTime(session().db()); });
        return true;
    }();
    Q_UNUSED(serverClockWired);
    return current;
}
