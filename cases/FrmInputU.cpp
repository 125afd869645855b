/*
 * Edits one restraint case in a modal dialog. FormShow runs InitForm, which either readies an
 * empty form for a new case (FKNO 0) or loads the stored case through LoadCase. LoadCase disables
 * saving for ended, explained or deleted cases. The patient labels follow the patient number and
 * the explanation date through GetKanjaInfo. The save button runs CheckInput, asks once more and
 * calls SaveData, which keeps the saved number in FKNO for OpenCaseEntry to hand back; two input
 * aids fill the method and time-band memos.
 */
#include "cases/FrmInputU.h"
#include "ui_FrmInputU.h"

#include "cases/FrmInpHojo1U.h"
#include "cases/FrmInpHojo2U.h"
#include "components/controls/JapaneseEra.h"
#include "components/controls/ShadoLbl.h"
#include "data/CaseStore.h"
#include "data/NursingNeedStore.h"
#include "data/PatientStore.h"
#include "platform/core/Clock.h"
#include "platform/core/DbError.h"
#include "platform/core/TextTrim.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/ErrorGuard.h"
#include "platform/widgets/UiHelpers.h"
#include "session/CommonU.h"
#include "session/Session.h"
#include "ui/FrmSrcKanjaU.h"
#include "ui/RefusalWords.h"

#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>

TFrmInput *FrmInput = nullptr;

namespace {

// Memo lines are stored with CR LF, as the rest of the database holds them.
QString MemoText(const QPlainTextEdit *memo)
{
    // For example "a\nb" is stored as "a\r\nb".
    return memo->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
}

QString HourEntryText(int hour)
{
    // -1 is the stored value for no hour and shows as an empty edit; HourOf maps an empty edit
    // back to -1, so the pair round-trips.
    return hour == -1 ? QString() : QString::number(hour);
}

bool Warn(QWidget *parent, const QString &text, QWidget *focus)
{
    Dialogs::warning(parent, AppTitle, text);
    if (focus)
        focus->setFocus();
    return false;
}

// A question of the checks: Yes goes on; No puts the focus on the field concerned.
bool Confirm(QWidget *parent, const QString &text, QWidget *focus)
{
    if (Dialogs::question(parent, AppTitle, text, Dialogs::Icon::Warning))
        return true;
    // Unlike Warn, focus is used without a null test, so every caller passes a field.
    focus->setFocus();
    return false;
}

// Shows input aid Aid over owner, kept in the unit's variable while it is shown; on OK memo
// takes the aid's text and the focus.
template <class Aid>
void RunInputAid(Aid *&variable, QWidget *owner, QPlainTextEdit *memo, QString (Aid::*text)() const)
{
    // The variable is set before exec so the aid can find its check boxes through it while its
    // loop runs; afterwards it is deleted and reset, so it is null whenever no aid is shown.
    variable = new Aid(owner);
    if (variable->exec() == QDialog::Accepted) {
        // A cancelled aid leaves the memo as it was; OK replaces the whole memo text instead of
        // appending to it.
        memo->setPlainText((variable->*text)());
        memo->setFocus();
    }
    delete variable;
    variable = nullptr;
}

} // namespace

TFrmInput::TFrmInput(QWidget *parent) : TFrmOBase(parent), ui(new Ui::TFrmInput)
{
    ui->setupUi(clientArea());
    slblTitle()->setText(QStringLiteral("身体拘束情報登録"));
    for (TWakuLabel *label : {ui->lblUPD, ui->lblEND, ui->lblENDDTM})
        StyleValueLabel(label);

    // Patient numbers run from 0 to 999999999, nine digits; zero shows as an empty edit and counts
    // as no patient in CheckInput.
    ui->nedtID->setMaxIntLength(9);
    ui->nedtID->setLimit(true);
    ui->nedtID->setMin(0);
    ui->nedtID->setMax(999999999);
    ui->nedtID->setZeroVisible(false);
    // Only digits can be typed, but an hour such as 25 still gets through here and is refused by
    // CheckInput.
    for (QLineEdit *hour : {ui->edtSTRTIME, ui->edtENDTIME})
        hour->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), hour));
    // The columns hold 64 and 255 characters.
    ui->edtSNAME->setMaxLength(64);
    ui->edtDNAME->setMaxLength(64);
    ui->edtBIKO->setMaxLength(255);
    ui->dtpENDDATE->setDisplayFormat(QStringLiteral("yyyy年M月d日"));

    bbtnUpdate = new QPushButton(QStringLiteral("登　録"));
    bbtnUpdate->setObjectName(QStringLiteral("bbtnUpdate"));
    bbtnUpdate->setAutoDefault(false);
    bbtnUpdate->setFixedSize(105, 35);
    addBottomButton(bbtnUpdate);
    setFixedSize(sizeHint());

    // The patient labels follow the number when its edit is left, and they follow the explanation
    // date on every change, since the age is counted to that date.
    connect(ui->nedtID, &TNumberEdit::exited, this, &TFrmInput::ShowKanjaInfo);
    connect(ui->dtpDTE, &QDateEdit::dateChanged, this, &TFrmInput::ShowKanjaInfo);
    // The end date can be unticked, and the end hour can be edited only while it is ticked.
    connect(ui->dtpENDDATE, &TCheckedDateEdit::changed, this, &TFrmInput::dtpENDDATEChange);
    connect(ui->sbSrc, &QToolButton::clicked, this, &TFrmInput::sbSrcClick);
    connect(ui->btnHojo1, &QPushButton::clicked, this, &TFrmInput::btnHojo1Click);
    connect(ui->btnHojo2, &QPushButton::clicked, this, &TFrmInput::btnHojo2Click);
    connect(bbtnUpdate, &QPushButton::clicked, this, &TFrmInput::bbtnUpdateClick);
}

TFrmInput::~TFrmInput() = default;

void TFrmInput::FormShow()
{
    centreOnScreen(this);
    // A case that cannot be read cannot be edited: the failure is reported and the window closes.
    if (!ErrorGuard::run(this, &db(), [this] { InitForm(); }))
        QTimer::singleShot(0, this, &QDialog::reject);
}

void TFrmInput::InitForm()
{
    ui->lblUPD->hide();
    ui->lblEND->hide();
    ui->lblENDDTM->hide();

    // A new case starts every date at today, with the end date unticked and its hour disabled, so
    // the case has no planned end until one is ticked.
    if (FKNO == 0) {
        const QDate today = Clock::current().today();
        ui->dtpDTE->setDate(today);
        ui->dtpSTRDATE->setDate(today);
        ui->dtpENDDATE->setDate(today);
        ui->dtpENDDATE->setChecked(false);
        ui->edtENDTIME->setEnabled(false);
        ui->nedtID->setFocus();
        return;
    }
    LoadCase();
}

void TFrmInput::LoadCase()
{
    const std::optional<TCaseRecord> stored = CaseStore::ReadCase(db(), FKNO);
    // When no case has number FKNO, the user is warned and the dialog rejects, so OpenCaseEntry
    // returns false.
    if (!stored) {
        Dialogs::warning(this, AppTitle, QStringLiteral("修正元データが削除されました。終了します。"));
        // Closed once the modal loop runs: a dialog cannot end before its loop has begun.
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    const TCaseRecord &c = *stored;
    ui->nedtID->setAsInt64(c.ID);
    ui->dtpDTE->setDate(c.DTE);
    ui->memRIYU->setPlainText(c.RIYU);
    ui->memHOHO->setPlainText(c.HOHO);
    ui->memKDTM->setPlainText(c.KDTM);
    ui->memTOKKI->setPlainText(c.TOKKI);
    ui->dtpSTRDATE->setDate(c.STRDATE);
    ui->edtSTRTIME->setText(HourEntryText(c.STRTIME));
    // Without a stored end date the picker still shows today but unticked, and the end hour stays
    // empty and disabled, as for a new case.
    const bool hasEnd = c.ENDDATE.has_value();
    ui->dtpENDDATE->setDate(hasEnd ? *c.ENDDATE : Clock::current().today());
    ui->dtpENDDATE->setChecked(hasEnd);
    ui->edtENDTIME->setText(hasEnd ? HourEntryText(c.ENDTIME) : QString());
    ui->edtENDTIME->setEnabled(hasEnd);
    ui->edtSNAME->setText(c.SNAME);
    ui->edtDNAME->setText(c.DNAME);
    ui->edtBIKO->setText(c.BIKO);

    // locked stays false only for a case that is not ended (ENDDTM set), not explained (PRNKBN 1)
    // and not deleted (DELKBN 1).
    bool locked = false;
    // An ended case shows the end mark and time, and lblUPD stays hidden as InitForm left it.
    if (c.ENDDTM) {
        ui->lblEND->show();
        ui->lblENDDTM->setText(c.ENDDTM->toString(QStringLiteral("yyyy/MM/dd HH:mm")));
        ui->lblENDDTM->show();
        locked = true;
    } else {
        const bool explained = c.PRNKBN == 1;
        ui->lblUPD->setText(explained ? QStringLiteral("説明済") : QStringLiteral("修　正"));
        ui->lblUPD->show();
        locked = explained;
    }
    if (c.DELKBN == 1) {
        // An ended case keeps its mark hidden.
        ui->lblUPD->setText(QStringLiteral("削除済"));
        locked = true;
    }

    // The patient labels are filled after the number and the explanation date are set, since both
    // feed the age.
    GetKanjaInfo();
    // A locked case disables only the save button; the fields are left editable but their changes
    // cannot be stored.
    if (locked) {
        bbtnUpdate->setEnabled(false);
        bbtnClose()->setFocus();
    } else {
        ui->nedtID->setFocus();
    }
}

qint64 TFrmInput::PatientID() const
{
    return static_cast<qint64>(ui->nedtID->value());
}

// Focus changes and signals carry no exception: a failed look-up is reported here.
void TFrmInput::ShowKanjaInfo()
{
    ErrorGuard::run(this, &db(), [this] { GetKanjaInfo(); });
}

bool TFrmInput::GetKanjaInfo()
{
    // The int cast keeps every allowed number intact, since the edit's maximum 999999999 fits an
    // int.
    const std::optional<PatientStore::TKanjaCurrent> patient = PatientStore::ReadCurrent(db(), int(PatientID()));
    // For an unknown patient every patient label is cleared, and false makes CheckInput refuse the
    // number.
    if (!patient) {
        for (QLabel *label : {ui->lblKANA, ui->lblNAME, ui->lblBIRTH, ui->lblSEX, ui->lblAGE})
            label->clear();
        return false;
    }
    const TKanjaVersion &v = patient->version;
    ui->lblKANA->setText(v.KANA);
    ui->lblNAME->setText(v.NAME);
    // SEX 0 shows as male and any other value shows as female.
    ui->lblSEX->setText(v.SEX == 0 ? QStringLiteral("男性") : QStringLiteral("女性"));
    // An invalid birth date clears both the birth and the age labels rather than showing an age
    // counted from a null date.
    if (!v.BIRTH.isValid()) {
        ui->lblBIRTH->clear();
        ui->lblAGE->clear();
    } else {
        ui->lblBIRTH->setText(JapaneseEra::format(v.BIRTH, QStringLiteral("gg e\"年(\"yyyy\") \"m\"月\"d\"日\"")));
        // The age on the day of the explanation, counted by days.
        const QDateTime explained(ui->dtpDTE->date(), QTime(0, 0), Qt::UTC);
        // Both dates taken at midnight UTC keep time zones and daylight saving out of the day
        // count.
        ui->lblAGE->setText(QString::number(CalcAge(QDateTime(v.BIRTH, QTime(0, 0), Qt::UTC), explained)));
    }
    return true;
}

int TFrmInput::HourOf(const QString &text)
{
    if (text.isEmpty())
        return -1;
    bool ok = false;
    const int hour = text.toInt(&ok);
    // Text that is not an int, such as a digit run beyond int range, gives -2, which the range
    // checks in CheckInput refuse as below zero.
    return ok ? hour : -2;
}

// Runs the checks in order and stops at the first failure: hard errors warn and refuse, while
// missing texts and an early explanation only ask. Most failures put the focus on the field
// concerned.
bool TFrmInput::CheckInput()
{
    if (PatientID() == 0)
        return Warn(this, QStringLiteral("患者番号が入力されていません。"), ui->nedtID);
    // Besides checking the number, this refreshes the labels, so the patient whose case is saved
    // is on screen.
    if (!GetKanjaInfo())
        return Warn(this, QStringLiteral("存在しない患者番号が入力されています。"), ui->nedtID);
    // trimBlanks makes a memo of only blanks count as empty.
    if (trimBlanks(ui->memRIYU->toPlainText()).isEmpty()
        && !Confirm(this, QStringLiteral("拘束の必要な理由が未入力ですがよろしいですか？"), ui->memRIYU))
        return false;
    if (trimBlanks(ui->memHOHO->toPlainText()).isEmpty()
        && !Confirm(this, QStringLiteral("身体拘束の方法が未入力ですがよろしいですか？"), ui->memHOHO))
        return false;
    if (trimBlanks(ui->memKDTM->toPlainText()).isEmpty()
        && !Confirm(this, QStringLiteral("拘束の時間帯が未入力ですがよろしいですか？"), ui->memKDTM))
        return false;
    // The dates are compared only when an end date is ticked; equal start and end dates pass.
    if (ui->dtpENDDATE->isChecked() && ui->dtpSTRDATE->date() > ui->dtpENDDATE->date())
        return Warn(this, QStringLiteral("拘束終了予定日が拘束開始予定日より前の日付です。"), ui->dtpSTRDATE);
    if (trimBlanks(ui->edtSNAME->text()).isEmpty()
        && !Confirm(this, QStringLiteral("説明者が未入力ですがよろしいですか？"), ui->edtSNAME))
        return false;
    // An explanation dated after the start only asks, for example an explanation on the 5th for a
    // start on the 3rd.
    if (ui->dtpDTE->date() > ui->dtpSTRDATE->date()
        && !Confirm(this, QStringLiteral("説明日付が拘束開始日より後ですがよろしいですか？"), ui->dtpDTE))
        return false;
    const int startHour = HourOf(ui->edtSTRTIME->text());
    // Hours 0 to 24 pass, 24 included; -1 (empty) skips the check, and -2 (not a number) fails as
    // below zero.
    if (startHour != -1 && (startHour < 0 || startHour > 24))
        return Warn(this, QStringLiteral("開始時間が不正です。"), ui->edtSTRTIME);
    // The end hour is checked even while its edit is disabled, so text left from an end date that
    // was ticked and then unticked must still be a valid hour.
    const int endHour = HourOf(ui->edtENDTIME->text());
    if (endHour != -1 && (endHour < 0 || endHour > 24))
        return Warn(this, QStringLiteral("終了時間が不正です。"), ui->edtENDTIME);

    // A patient has at most one case that is not ended, and the new start, to the hour,
    // must not lie in another case's period, from its planned start to its actual end.
    if (const TCaseConflict conflict = CaseStore::FindConflict(db(), Entry()))
        return Warn(this, CaseConflictText(conflict), nullptr);

    // The admission question is asked only when the session has nursing-need data, and an answer
    // of No cancels the save.
    if (session().NtDataExists) {
        const bool admitted = NursingNeedStore::AdmittedOn(db(), PatientID(), ui->dtpSTRDATE->date());
        if (!admitted
            && !Dialogs::question(
                this, AppTitle,
                QStringLiteral("看護必要度システム上、拘束開始日時点で入院していない患者ですがよろしいですか？"),
                Dialogs::Icon::Information))
            return false;
    }
    return true;
}

// The rules on the patient's other cases are checked again while the save holds the
// patient's lock: another PC may have saved a case of the patient since the checks ran.
bool TFrmInput::SaveData()
{
    // KNO starts at FKNO, so a failed save leaves FKNO unchanged.
    int KNO = FKNO;
    const bool saved = ErrorGuard::run(this, &db(), [&] {
        const TCaseSave save = CaseStore::Save(db(), Entry(), session().LoginUserID);
        // A conflict found under the lock is thrown, so the guarded run fails, saved is false and
        // no number is stored.
        if (save.conflict)
            throw WriteRefused(CaseConflictText(save.conflict));
        KNO = save.KNO;
    });
    if (saved)
        FKNO = KNO;
    return saved;
}

TCaseEntry TFrmInput::Entry() const
{
    // Without a ticked end date no ENDDATE is set and ENDTIME is -1, whatever the end-hour edit
    // holds.
    const bool hasEnd = ui->dtpENDDATE->isChecked();
    TCaseEntry entry;
    entry.KNO = FKNO;
    entry.ID = PatientID();
    entry.DTE = ui->dtpDTE->date();
    entry.RIYU = MemoText(ui->memRIYU);
    entry.HOHO = MemoText(ui->memHOHO);
    entry.KDTM = MemoText(ui->memKDTM);
    entry.TOKKI = MemoText(ui->memTOKKI);
    entry.STRDATE = ui->dtpSTRDATE->date();
    // STRTIME is -1 for an empty edit; -2 cannot reach a save, because bbtnUpdateClick saves only
    // after CheckInput has refused it.
    entry.STRTIME = HourOf(ui->edtSTRTIME->text());
    if (hasEnd)
        entry.ENDDATE = ui->dtpENDDATE->date();
    entry.ENDTIME = hasEnd ? HourOf(ui->edtENDTIME->text()) : -1;
    entry.SNAME = ui->edtSNAME->text();
    entry.DNAME = ui->edtDNAME->text();
    entry.BIKO = ui->edtBIKO->text();
    return entry;
}

void TFrmInput::bbtnUpdateClick()
{
    // The checks read the patient, the other cases and the admissions; a failed read is
    // reported here and what was typed stays.
    if (!ErrorGuard::passes(this, &db(), [this] { return CheckInput(); }))
        return;
    // After all checks pass the user is asked once more; No keeps the dialog open with the input.
    if (!Dialogs::question(this, AppTitle, QStringLiteral("登録します。よろしいですか？"), Dialogs::Icon::Information))
        return;
    // The dialog accepts only after a save has gone through, so OpenCaseEntry can read FKNO as the
    // saved case's number.
    if (SaveData())
        accept();
}

void TFrmInput::sbSrcClick()
{
    int id = 0;
    // A cancelled search changes nothing; a chosen patient fills the number and refreshes the
    // labels at once.
    if (!SearchPatient(this, id))
        return;
    ui->nedtID->setAsInteger(id);
    ShowKanjaInfo();
}

void TFrmInput::btnHojo1Click()
{
    // The method aid fills memHOHO from _HOHO(), and the time-band aid below fills memKDTM from
    // _KDTM().
    RunInputAid(FrmInpHojo1, this, ui->memHOHO, &TFrmInpHojo1::_HOHO);
}

void TFrmInput::btnHojo2Click()
{
    RunInputAid(FrmInpHojo2, this, ui->memKDTM, &TFrmInpHojo2::_KDTM);
}

void TFrmInput::dtpENDDATEChange()
{
    ui->edtENDTIME->setEnabled(ui->dtpENDDATE->isChecked());
}

bool OpenCaseEntry(QWidget *owner, int &KNO)
{
    // FrmInput points at the dialog only while it is shown, and the saved number is read before
    // the dialog is deleted and the variable reset.
    FrmInput = new TFrmInput(owner);
    FrmInput->set_KNO(KNO);
    const bool saved = FrmInput->exec() == QDialog::Accepted;
    if (saved)
        KNO = FrmInput->_KNO();
    delete FrmInput;
    FrmInput = nullptr;
    return saved;
}
