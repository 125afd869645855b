/*
 * Helpers shared by the record list and entry windows. They read a case into its header labels and
 * work out its effective end day, build the record's date-time text, and ask about dates outside
 * the case period. They also save and delete records through the record store and set the colours
 * of header bands. ConfirmRecordDate checks against the TRecordCase from ShowCaseHeader, and
 * SaveRecord writes nothing until RecordDtmText has validated the time entry.
 */
#include "cases/RecordCommon.h"

#include "components/controls/ShadoLbl.h"
#include "components/controls/WakuLabel.h"
#include "components/controls/plDateEdit.h"
#include "data/CaseStore.h"
#include "data/DbDate.h"
#include "data/RecordStore.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/ErrorGuard.h"
#include "session/CommonU.h"
#include "session/Session.h"
#include "ui/RankCheck.h"

#include <QLabel>

namespace {

// The end day of a case with neither an actual nor a planned end, so record dates up to this day
// pass the end check.
const QDate kOpenEnd(2100, 12, 31);

QString DateText(const QDate &day)
{
    return day.toString(QStringLiteral("yyyy年M月d日"));
}

QString HourText(int hour)
{
    return QString::number(hour) + QStringLiteral("時");
}

} // namespace

TRecordCase ShowCaseHeader(DbConnection &connection, int KNO, THourStyle style, const TCaseHeaderLabels &labels)
{
    const std::optional<TCaseRecord> stored = CaseStore::ReadCase(connection, KNO);
    TRecordCase result;
    // Both days are set before the not-found return, so the caller never gets null dates.
    result.STRDATE = DbDate::Zero;
    result.endDay = DbDate::Zero;
    if (!stored) {
        labels.lblID->clear();
        labels.lblKNJNM->clear();
        labels.lblSTRDTM->clear();
        labels.lblENDDTM->clear();
        return result;
    }

    result.found = true;
    result.ID = stored->ID;
    result.STRDATE = stored->STRDATE;
    labels.lblID->setText(QString::number(result.ID));
    labels.lblKNJNM->setText(stored->NAME);

    QString start = DateText(result.STRDATE);
    // An hour of -1 means none is stored and no hour is shown. For example, hour 9 adds " 9時" in
    // List style and "9時" in Entry style.
    if (stored->STRTIME != -1)
        start += (style == THourStyle::List ? QStringLiteral(" ") : QString()) + HourText(stored->STRTIME);
    labels.lblSTRDTM->setText(start);

    // An actual end wins over a planned one, and its hour comes from the end time, whatever
    // ENDTIME holds.
    if (const std::optional<QDateTime> &ended = stored->ENDDTM) {
        labels.lblENDDTM->setText(DateText(ended->date()) + QStringLiteral(" ") + HourText(ended->time().hour()));
        result.endDay = ended->date();
    } else if (const std::optional<QDate> &planned = stored->ENDDATE) {
        QString end = DateText(*planned);
        if (stored->ENDTIME != -1)
            end += QStringLiteral(" ") + HourText(stored->ENDTIME);
        labels.lblENDDTM->setText(end);
        result.endDay = *planned;
    } else {
        labels.lblENDDTM->clear();
        result.endDay = kOpenEnd;
    }
    return result;
}

std::optional<QString> RecordDtmText(const QDate &day, TplDateEdit *time)
{
    const QString text = day.toString(QStringLiteral("yyyyMMdd"));
    // An empty time entry gives the day alone, eight characters.
    if (time->isEmpty())
        return text;
    const std::optional<QDateTime> value = time->dateTime();
    if (!value)
        return std::nullopt;
    // For example, a time of 08:05 adds "0805", twelve characters in all.
    return text + value->time().toString(QStringLiteral("HHmm"));
}

bool ConfirmRecordDate(QWidget *parent, const QDate &day, const TRecordCase &recordCase)
{
    if (day < recordCase.STRDATE
        && !AskRecordQuestion(parent, QStringLiteral("日付が拘束開始日未満ですがよろしいですか？")))
        return false;
    if (day > recordCase.endDay
        && !AskRecordQuestion(parent,
                              QStringLiteral("日付が拘束終了日(または終了予定日)を超過していますがよろしいですか？")))
        return false;
    return true;
}

bool SaveRecord(QWidget *parent, TRecordTable table, int KNO, int &RNO, const QDate &day, TplDateEdit *time,
                const QVector<TRecordField> &fields)
{
    const std::optional<QString> DTM = RecordDtmText(day, time);
    if (!DTM)
        return false; // the time entry has shown what is wrong and holds the focus
    TRecordEntry entry;
    entry.DTM = *DTM;
    entry.fields = fields;
    // stored starts as RNO so that an update leaves it unchanged. RNO is written only after a
    // successful run, so a failed insert leaves it 0 and the next save inserts again.
    int stored = RNO;
    const bool saved = ErrorGuard::run(parent, &session().db(), [&] {
        if (RNO == 0)
            stored = RecordStore::Insert(session().db(), table, KNO, entry, session().LoginUserID);
        else
            RecordStore::Update(session().db(), table, KNO, RNO, entry, session().LoginUserID);
    });
    if (saved)
        RNO = stored;
    return saved;
}

bool DeleteRecord(QWidget *parent, TRecordTable table, int KNO, int RNO, bool rowDeleted)
{
    if (rowDeleted) {
        Dialogs::warning(parent, AppTitle, ErrorGuard::writeRefusalText(TWriteRefusal::AlreadyDeleted));
        return false;
    }
    // The rank check comes after the deleted-row test and before the question, so a user without
    // the Updater rank is never asked.
    if (!CheckRank(parent, TUserRank::Updater, RankUpdaterRefusal))
        return false;
    if (!AskRecordQuestion(parent, QStringLiteral("削除されたデータは元に戻せません。\r\n削除してよろしいですか？")))
        return false;
    // The guard's result is not used; the caller reads the list again whatever happened inside it.
    ErrorGuard::run(parent, &session().db(), [&] { RecordStore::Delete(session().db(), table, KNO, RNO); });
    return true;
}

bool ConfirmCloseUnsaved(QWidget *parent)
{
    return AskRecordQuestion(parent, QStringLiteral("内容が変更されています。\r\n登録せずに終了してよろしいですか？"));
}

void StyleCaptionCells(QWidget *area)
{
    // Every TShadowLabel below area is styled, nested ones too. The shadow and highlight are
    // hidden, and the blue gradient runs vertically.
    for (TShadowLabel *cell : area->findChildren<TShadowLabel *>()) {
        QPalette pal = cell->palette();
        pal.setColor(QPalette::Window, QColor(0, 0, 0xFF));
        pal.setColor(QPalette::WindowText, Qt::white);
        cell->setPalette(pal);
        cell->setGradationColor(QColor(0, 0, 0x80));
        cell->setGradateVert(true);
        cell->setGradation(true);
        cell->shadow()->setVisible(false);
        cell->highlight()->setVisible(false);
        cell->setAlignment(Qt::AlignCenter);
    }
}

void StyleCaseHeader(QWidget *header)
{
    // Auto-fill must be on for the white Window colour to be painted behind the band.
    header->setAutoFillBackground(true);
    QPalette band = header->palette();
    band.setColor(QPalette::Window, Qt::white);
    header->setPalette(band);
    StyleCaptionCells(header);
    // Value labels keep their set size because auto-size is off, and each gets an outline on
    // white.
    for (TWakuLabel *value : header->findChildren<TWakuLabel *>()) {
        value->setAutoSize(false);
        value->setOutline(true);
        QPalette pal = value->palette();
        pal.setColor(QPalette::Window, Qt::white);
        value->setPalette(pal);
    }
}

bool AskRecordQuestion(QWidget *parent, const QString &text)
{
    return Dialogs::question(parent, AppTitle, text, Dialogs::Icon::Information);
}
