#include "RankCheck.h"

#include "CommonU.h"
#include "Dialogs.h"
#include "Session.h"

bool CheckRank(QWidget *Parent, int Needed, const QString &Refusal)
{
    if (session().LoginUserRank >= Needed)
        return true;
    Dialogs::warning(Parent, AppTitle, Refusal);
    return false;
}
