#pragma once

#include "data/PatientStore.h"

#include <QString>
#include <QVector>

class DbConnection;

// The reads of the printed lists of the two masters: the current patients that match a
// condition, and every current user.

// Orders of the patient list; each ends with the number where the order can tie.
enum class TPatientListOrder { ById, ByKana, ByAddress, ByPostCode, ByTelephone };

// What the user typed; texts without blanks at both ends, empty for no condition. A number of
// 0 sets no bound.
struct TPatientListFilter {
    qint64 idFrom = 0;
    qint64 idTo = 0;
    QString kana; // anywhere in the kana name, full- and half-width alike
    QString address; // anywhere in the two address lines taken together
    QString postCode; // anywhere in the postal code
    QString telephone; // anywhere in the telephone or the mobile number
    TPatientListOrder order = TPatientListOrder::ById;
};

// One current user.
struct TUserListRow {
    QString USERID;
    QString USERNM;
    QString USERKANA;
    int RANK = 0;
};

namespace MasterListStore {

// A birth date of 1899-12-30 comes as no birth date.
QVector<TKanjaVersion> ReadPatients(DbConnection &db, const TPatientListFilter &filter);

// By user ID.
QVector<TUserListRow> ReadUsers(DbConnection &db);

} // namespace MasterListStore
