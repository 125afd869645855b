#pragma once

#include "cases/DayMarks.h"

#include <QDate>
#include <QString>
#include <optional>

class DbConnection;
class QLabel;
class QWidget;
class TplDateEdit;

// What the review-record and progress-record windows share: the case header, the record
// date and its questions against the case period, the next record number and deleting.

// The case of a record window. A case that is not found has the zero date 1899-12-30 as
// start and end day, so that every record date lies after its "end".
struct TRecordCase {
    bool found = false;
    qint64 ID = 0;
    QDate STRDATE;
    QDate endDay; // effective end day of the case period
};

// The list windows put a blank before the start hour, the entry windows do not.
enum class THourStyle { List, Entry };

struct TCaseHeaderLabels {
    QLabel *lblID;
    QLabel *lblKNJNM;
    QLabel *lblSTRDTM;
    QLabel *lblENDDTM;
};

// Asks a yes/no question under the application title, as every question of the record
// windows is asked; true for yes.
bool AskRecordQuestion(QWidget *parent, const QString &text);

// Reads case KNO with the patient's current name into the four header labels (emptied
// when there is no such case). A database error reaches the caller.
TRecordCase ShowCaseHeader(DbConnection &connection, int KNO, THourStyle style, const TCaseHeaderLabels &labels);

// The record's date and time as sent in the DTM parameter: "yyyymmdd" + "hhnn", or
// "yyyymmdd" alone when the time entry is empty. Reading the time entry validates it; an
// invalid time is shown by the entry, which takes the focus, and the answer is nothing.
std::optional<QString> RecordDtmText(const QDate &day, TplDateEdit *time);

// The questions on a record date outside the case period (start day and end day
// themselves belong to it); false when the user answers No.
bool ConfirmRecordDate(QWidget *parent, const QDate &day, const TRecordCase &recordCase);

// Stores an entry window's record of day at the time entry's time with its other fields:
// a new one (RNO 0) under the next number of the case, which RNO then holds, or a change
// of record RNO while it is still live. False after a failure or refusal, which was
// reported (a new record then stays new), or when the time entry showed its fault.
bool SaveRecord(QWidget *parent, TRecordTable table, int KNO, int &RNO, const QDate &day, TplDateEdit *time,
                const QVector<TRecordField> &fields);

// Deletes record RNO of the case logically after the checks and the question; rowDeleted
// tells whether the selected row is deleted already. True when the delete ran, whether it
// was stored or refused and reported (another PC deleted the record first): the list is
// then read again. A refusal of the checks or a No gives false.
bool DeleteRecord(QWidget *parent, TRecordTable table, int KNO, int RNO, bool rowDeleted);

// The unsaved-changes question on closing an entry window; true when it may close.
bool ConfirmCloseUnsaved(QWidget *parent);

// Caption cells (TShadowLabel) of a record window in the title colours.
void StyleCaptionCells(QWidget *area);

// The look of a record window's header band: white, caption cells in the title colours,
// framed value labels on white.
void StyleCaseHeader(QWidget *header);
