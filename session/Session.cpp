#include "Session.h"

#include "DbQuery.h"

void Session::reset()
{
    delete CommonQuery;
    *this = Session();
}

Session &session()
{
    static Session current;
    return current;
}
