#pragma once

#include <QString>

class QWidget;

// The ranks a user holds, in the numbers of session().LoginUserRank and the user master.
enum class TUserRank { General = 0, Updater = 1, Administrator = 2 };

// Rights checks: true when the logged-in user has at least rank Needed; otherwise the
// warning Refusal (one of the refusal texts of CommonU.h), headed with the application
// title, and false.
bool CheckRank(QWidget *Parent, TUserRank Needed, const QString &Refusal);
