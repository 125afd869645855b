#include "Session.h"

#include "DbQuery.h"
#include "UntDM.h"

void Session::reset()
{
    delete CommonQuery;
    *this = Session();
}

DbConnection &Session::db() const
{
    return dmMAIN->ADOCPOST;
}

Session &session()
{
    static Session current;
    return current;
}
