#include "cases/FrmRestraintEndU.h"
#include "ui_FrmRestraintEndU.h"

#include "components/controls/ShadoLbl.h"
#include "data/CaseStore.h"
#include "platform/core/Clock.h"
#include "platform/core/DbError.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/ErrorGuard.h"
#include "session/CommonU.h"
#include "session/Session.h"
#include "ui/RefusalWords.h"

#include <QPushButton>
#include <QTimer>

TFrmRestraintEnd *FrmRestraintEnd = nullptr;

namespace {

// Stands in for the planned end when none is planned: any earlier end is accepted.
const QDate kNoPlannedEnd(2100, 1, 1);

QDateTime wallClock(const QDate &date, const QTime &time)
{
    return QDateTime(date, time, Qt::UTC);
}

} // namespace

TFrmRestraintEnd::TFrmRestraintEnd(QWidget *parent) : TFrmOBase(parent), ui(new Ui::TFrmRestraintEnd)
{
    ui->setupUi(clientArea());
    slblTitle()->setText(QStringLiteral("身体拘束終了処理"));
    StyleValueLabel(ui->lblID);
    StyleValueLabel(ui->lblKNJNM);

    bbtnUpdate = new QPushButton(QStringLiteral("登　録"));
    bbtnUpdate->setObjectName(QStringLiteral("bbtnUpdate"));
    bbtnUpdate->setAutoDefault(false);
    bbtnUpdate->setFixedSize(105, 35);
    addBottomButton(bbtnUpdate);
    bbtnClose()->setText(QStringLiteral("ｷｬﾝｾﾙ"));
    bbtnClose()->setToolTip(QStringLiteral("処理をキャンセルします。"));

    setFixedSize(sizeHint());
    connect(bbtnUpdate, &QPushButton::clicked, this, &TFrmRestraintEnd::bbtnUpdateClick);
}

TFrmRestraintEnd::~TFrmRestraintEnd() = default;

void TFrmRestraintEnd::FormShow()
{
    // A case that cannot be read cannot be ended: the failure is reported and the window closes.
    if (!ErrorGuard::run(this, &db(), [this] { InitForm(); }))
        QTimer::singleShot(0, this, [this] { done(AbortResult); });
}

void TFrmRestraintEnd::InitForm()
{
    const std::optional<TCaseRecord> stored = CaseStore::ReadCase(db(), FKNO);
    if (!stored) {
        Dialogs::error(this, AppTitle, QStringLiteral("データ矛盾が発生しました。"));
        // Closed once the modal loop runs: a dialog cannot end before its loop has begun.
        QTimer::singleShot(0, this, [this] { done(AbortResult); });
        return;
    }
    ui->lblID->setText(QString::number(stored->ID));
    ui->lblKNJNM->setText(stored->NAME);

    // An hour of 24 is the next day's midnight; no hour (-1) is the day's midnight.
    const int hour = stored->STRTIME;
    FSTRDTM = wallClock(stored->STRDATE, QTime(0, 0)).addSecs(hour > 0 ? qint64(hour) * 3600 : 0);
    FENDDTM = wallClock(stored->ENDDATE.value_or(kNoPlannedEnd), QTime(0, 0));

    const QDateTime now = Clock::current().now();
    ui->dtpENDDATE->setDate(now.date());
    ui->dtpENDTIME->setDateTime(wallClock(now.date(), QTime(now.time().hour(), now.time().minute())));
    ui->dtpENDDATE->setFocus();
}

void TFrmRestraintEnd::bbtnUpdateClick()
{
    QDate endDate = ui->dtpENDDATE->date();
    if (endDate > FENDDTM.date()) {
        if (!Dialogs::question(
                this, AppTitle,
                QStringLiteral(
                    "拘束終了日は拘束予定終了日以降は指定できません。\r\n拘束終了予定日を拘束終了日としてよろしいですか？"),
                Dialogs::Icon::Information)) {
            ui->dtpENDDATE->setFocus();
            return;
        }
        endDate = FENDDTM.date();
        ui->dtpENDDATE->setDate(endDate);
    }

    const std::optional<QDateTime> end = ui->dtpENDTIME->dateTime();
    if (!end)
        return; // the entry has reported its fault and holds the focus
    const QTime endTime = end->time();
    const QDateTime ENDDTM = wallClock(endDate, QTime(endTime.hour(), endTime.minute()));
    if (ENDDTM < FSTRDTM) {
        Dialogs::warning(this, AppTitle, QStringLiteral("拘束終了日時が拘束開始日時未満です。"));
        ui->dtpENDDATE->setFocus();
        return;
    }
    if (SaveEnd(ENDDTM))
        accept();
}

// Ends the case only while it is open and not deleted: another PC may have ended or
// deleted it since this window was opened. An end that would reach into another case of the
// patient is refused with the case entry's overlap message.
bool TFrmRestraintEnd::SaveEnd(const QDateTime &ENDDTM)
{
    return ErrorGuard::run(this, &db(), [&] {
        if (const TCaseConflict conflict = CaseStore::End(db(), FKNO, ENDDTM))
            throw WriteRefused(CaseConflictText(conflict));
    });
}

bool OpenRestraintEnd(QWidget *owner, int KNO)
{
    FrmRestraintEnd = new TFrmRestraintEnd(owner);
    FrmRestraintEnd->set_KNO(KNO);
    const bool ended = FrmRestraintEnd->exec() == QDialog::Accepted;
    delete FrmRestraintEnd;
    FrmRestraintEnd = nullptr;
    return ended;
}
