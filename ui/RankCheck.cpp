/*
 * Lets the caller go on when the login rank reaches Needed; otherwise it warns with Refusal and
 * returns false.
 */
#include "ui/RankCheck.h"

#include "platform/widgets/Dialogs.h"
#include "session/CommonU.h"
#include "session/Session.h"

bool CheckRank(QWidget *Parent, TUserRank Needed, const QString &Refusal)
{
    if (session().LoginUserRank >= Needed)
        return true;
    Dialogs::warning(Parent, AppTitle, Refusal);
    return false;
}
