#pragma once

#include "data/UserRoles.h"

#include <QString>

class QWidget;

// Rights checks: true when the logged-in user has at least rank Needed; otherwise the
// warning Refusal (one of the refusal texts of CommonU.h), headed with the application
// title, and false.
bool CheckRank(QWidget *Parent, TUserRank Needed, const QString &Refusal);
