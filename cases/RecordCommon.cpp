#include "RecordCommon.h"

#include "CommonU.h"
#include "DbQuery.h"
#include "Dialogs.h"
#include "ErrorGuard.h"
#include "RecordStore.h"
#include "Session.h"
#include "UntDM.h"
#include "WriteRefusals.h"
#include "ShadoLbl.h"
#include "WakuLabel.h"
#include "plDateEdit.h"

#include <QLabel>

namespace {

const QDate kZeroDate(1899, 12, 30);
const QDate kOpenEnd(2100, 12, 31);

QString DateText(const QDate &day)
{
    return day.toString(QStringLiteral("yyyy年M月d日"));
}

// An hour column: -1 (and NULL) stand for no hour.
bool HasHour(const DbField &hour)
{
    return !hour.isNull() && hour.asInteger() != -1;
}

QString HourText(const DbField &hour)
{
    return hour.asString().trimmed() + QStringLiteral("時");
}

bool Ask(QWidget *parent, const QString &text)
{
    return Dialogs::question(parent, AppTitle, text, Dialogs::Icon::Information);
}

} // namespace

TRecordCase ShowCaseHeader(DbQuery &ADOQ, int KNO, THourStyle style, const TCaseHeaderLabels &labels)
{
    ADOQ.clear();
    ADOQ.add(QStringLiteral(R"(SELECT D.*, Z."NAME" FROM "OVO2"."D_RESTRAINT" D)"));
    ADOQ.add(QStringLiteral(R"( LEFT JOIN "OVO2"."M_KANJA" Z ON D."ID" = Z."ID" AND Z."ACTKBN" = 1 AND Z."DELKBN" = 0)"));
    ADOQ.add(QStringLiteral(R"( WHERE D."KNO" = :KNO)"));
    ADOQ.setInteger(QStringLiteral("KNO"), KNO);
    ADOQ.open();

    TRecordCase result;
    result.STRDATE = kZeroDate;
    result.endDay = kZeroDate;
    if (ADOQ.isEmpty()) {
        labels.lblID->clear();
        labels.lblKNJNM->clear();
        labels.lblSTRDTM->clear();
        labels.lblENDDTM->clear();
        ADOQ.close();
        return result;
    }

    result.found = true;
    result.ID = ADOQ.field(QStringLiteral("ID")).asInt64();
    result.STRDATE = ADOQ.field(QStringLiteral("STRDATE")).asDate();
    labels.lblID->setText(QString::number(result.ID));
    labels.lblKNJNM->setText(ADOQ.field(QStringLiteral("NAME")).asString());

    QString start = DateText(result.STRDATE);
    const DbField startHour = ADOQ.field(QStringLiteral("STRTIME"));
    if (HasHour(startHour))
        start += (style == THourStyle::List ? QStringLiteral(" ") : QString()) + HourText(startHour);
    labels.lblSTRDTM->setText(start);

    const QDateTime ended = ADOQ.field(QStringLiteral("ENDDTM")).asDateTime();
    const QDate planned = ADOQ.field(QStringLiteral("ENDDATE")).asDate();
    if (ended.date() > kZeroDate) {
        labels.lblENDDTM->setText(DateText(ended.date()) + QStringLiteral(" ")
                                  + QString::number(ended.time().hour()) + QStringLiteral("時"));
        result.endDay = ended.date();
    } else if (planned != kZeroDate) {
        QString end = DateText(planned);
        const DbField endHour = ADOQ.field(QStringLiteral("ENDTIME"));
        if (HasHour(endHour))
            end += QStringLiteral(" ") + HourText(endHour);
        labels.lblENDDTM->setText(end);
        result.endDay = planned;
    } else {
        labels.lblENDDTM->clear();
        result.endDay = kOpenEnd;
    }
    ADOQ.close();
    return result;
}

std::optional<QString> RecordDtmText(const QDate &day, TplDateEdit *time)
{
    const QString text = day.toString(QStringLiteral("yyyyMMdd"));
    if (time->isEmpty())
        return text;
    const std::optional<QDateTime> value = time->checkedDateTime();
    if (!value)
        return std::nullopt;
    return text + value->time().toString(QStringLiteral("HHmm"));
}

bool ConfirmRecordDate(QWidget *parent, const QDate &day, const TRecordCase &recordCase)
{
    if (day < recordCase.STRDATE
        && !Ask(parent, QStringLiteral("日付が拘束開始日未満ですがよろしいですか？")))
        return false;
    if (day > recordCase.endDay
        && !Ask(parent, QStringLiteral("日付が拘束終了日(または終了予定日)を超過していますがよろしいですか？")))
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
    int stored = RNO;
    const bool saved = ErrorGuard::run(parent, &session().dmMAIN->ADOCPOST, [&] {
        if (RNO == 0)
            stored = RecordStore::Insert(session().dmMAIN->ADOCPOST, table, KNO, entry, session().LoginUserID);
        else
            RecordStore::Update(session().dmMAIN->ADOCPOST, table, KNO, RNO, entry, session().LoginUserID);
    });
    if (saved)
        RNO = stored;
    return saved;
}

bool DeleteRecord(QWidget *parent, TRecordTable table, int KNO, int RNO, bool rowDeleted)
{
    if (rowDeleted) {
        Dialogs::warning(parent, AppTitle, AlreadyDeletedText());
        return false;
    }
    if (!CheckRank(parent, 1, RankUpdaterRefusal))
        return false;
    if (!Ask(parent, QStringLiteral("削除されたデータは元に戻せません。\r\n削除してよろしいですか？")))
        return false;
    ErrorGuard::run(parent, &session().dmMAIN->ADOCPOST,
                    [&] { RecordStore::Delete(session().dmMAIN->ADOCPOST, table, KNO, RNO); });
    return true;
}

bool ConfirmCloseUnsaved(QWidget *parent)
{
    return Ask(parent, QStringLiteral("内容が変更されています。\r\n登録せずに終了してよろしいですか？"));
}

void StyleCaptionCells(QWidget *area)
{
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
    header->setAutoFillBackground(true);
    QPalette band = header->palette();
    band.setColor(QPalette::Window, Qt::white);
    header->setPalette(band);
    StyleCaptionCells(header);
    for (TWakuLabel *value : header->findChildren<TWakuLabel *>()) {
        value->setAutoSize(false);
        value->setOutline(true);
        QPalette pal = value->palette();
        pal.setColor(QPalette::Window, Qt::white);
        value->setPalette(pal);
    }
}
