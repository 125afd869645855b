#include "FrmInputU.h"
#include "ui_FrmInputU.h"

#include "CaseStore.h"
#include "CommonU.h"
#include "DbError.h"
#include "Dialogs.h"
#include "ErrorGuard.h"
#include "FrmInpHojo1U.h"
#include "FrmInpHojo2U.h"
#include "FrmSrcKanjaU.h"
#include "JapaneseEra.h"
#include "Session.h"
#include "ShadoLbl.h"
#include "TextTrim.h"
#include "UiHelpers.h"
#include "UntDM.h"
#include "WriteRefusals.h"

#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QTimer>

TFrmInput *FrmInput = nullptr;

namespace {

const QString kDayFormat = QStringLiteral("yyyyMMdd");

// Memo lines are stored with CR LF, as the rest of the database holds them.
QString MemoText(const QPlainTextEdit *memo)
{
    return memo->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
}

QString HourText(const DbField &hour)
{
    if (hour.isNull() || hour.asInteger() == -1)
        return QString();
    return QString::number(hour.asInteger());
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
    focus->setFocus();
    return false;
}

} // namespace

TFrmInput::TFrmInput(QWidget *parent)
    : TFrmOBase(parent), ui(new Ui::TFrmInput), ADOQ(session().dmMAIN->ADOCPOST), ADOQKanja(session().dmMAIN->ADOCPOST),
      ADOQNtData(session().dmMAIN->ADOCPOST)
{
    ui->setupUi(clientArea());
    slblTitle()->setText(QStringLiteral("身体拘束情報登録"));
    for (TWakuLabel *label : {ui->lblUPD, ui->lblEND, ui->lblENDDTM})
        StyleValueLabel(label);

    ui->nedtID->setMaxIntLength(9);
    ui->nedtID->setLimit(true);
    ui->nedtID->setMin(0);
    ui->nedtID->setMax(999999999);
    ui->nedtID->setZeroVisible(false);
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

    connect(ui->nedtID, &TNumberEdit::exited, this, [this] { GetKanjaInfo(); });
    connect(ui->dtpDTE, &QDateEdit::dateChanged, this, [this] { GetKanjaInfo(); });
    connect(ui->dtpENDDATE, &TCheckedDateEdit::changed, this, &TFrmInput::dtpENDDATEChange);
    connect(ui->sbSrc, &QToolButton::clicked, this, &TFrmInput::sbSrcClick);
    connect(ui->btnHojo1, &QPushButton::clicked, this, &TFrmInput::btnHojo1Click);
    connect(ui->btnHojo2, &QPushButton::clicked, this, &TFrmInput::btnHojo2Click);
    connect(bbtnUpdate, &QPushButton::clicked, this, &TFrmInput::bbtnUpdateClick);
}

TFrmInput::~TFrmInput() = default;

void TFrmInput::showEvent(QShowEvent *event)
{
    TFrmOBase::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TFrmInput::FormShow()
{
    centreOnScreen(this);
    InitForm();
}

void TFrmInput::InitForm()
{
    ui->lblUPD->hide();
    ui->lblEND->hide();
    ui->lblENDDTM->hide();

    ADOQKanja.clear();
    ADOQKanja.add(QStringLiteral(R"(SELECT * FROM "OVO2"."M_KANJA")"));
    ADOQKanja.add(QStringLiteral(R"( WHERE "ID" = :ID)"));
    ADOQKanja.add(QStringLiteral(R"(   AND "ACTKBN" = 1 AND "DELKBN" = 0)"));
    if (session().NtDataExists) {
        ADOQNtData.clear();
        ADOQNtData.add(QStringLiteral(R"(SELECT * FROM "OVO2"."D_NTDATA")"));
        ADOQNtData.add(QStringLiteral(R"( WHERE "ID" = :ID AND "NKBN" = 1)"));
        ADOQNtData.add(QStringLiteral(R"(   AND :DTE BETWEEN TO_CHAR("NYUDTM",'YYYYMMDD') AND TO_CHAR(COALESCE("TAIDTM",TO_DATE('99991231','YYYYMMDD')),'YYYYMMDD'))"));
    }

    if (FKNO == 0) {
        const QDate today = QDate::currentDate();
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
    ADOQ.clear();
    ADOQ.add(QStringLiteral(R"(SELECT * FROM "OVO2"."D_RESTRAINT")"));
    ADOQ.add(QStringLiteral(R"( WHERE "KNO" = :KNO)"));
    ADOQ.setInteger(QStringLiteral("KNO"), FKNO);
    ADOQ.open();
    if (ADOQ.isEmpty()) {
        ADOQ.close();
        Dialogs::warning(this, AppTitle, QStringLiteral("修正元データが削除されました。終了します。"));
        // Closed once the modal loop runs: a dialog cannot end before its loop has begun.
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    auto field = [this](const char *name) { return ADOQ.field(QString::fromLatin1(name)); };
    ui->nedtID->setAsInt64(field("ID").asInt64());
    ui->dtpDTE->setDate(field("DTE").asDate());
    ui->memRIYU->setPlainText(field("RIYU").asString());
    ui->memHOHO->setPlainText(field("HOHO").asString());
    ui->memKDTM->setPlainText(field("KDTM").asString());
    ui->memTOKKI->setPlainText(field("TOKKI").asString());
    ui->dtpSTRDATE->setDate(field("STRDATE").asDate());
    ui->edtSTRTIME->setText(HourText(field("STRTIME")));
    const QDate planned = field("ENDDATE").asDate();
    const bool hasEnd = !IsZeroDate(planned);
    ui->dtpENDDATE->setDate(hasEnd ? planned : QDate::currentDate());
    ui->dtpENDDATE->setChecked(hasEnd);
    ui->edtENDTIME->setText(hasEnd ? HourText(field("ENDTIME")) : QString());
    ui->edtENDTIME->setEnabled(hasEnd);
    ui->edtSNAME->setText(field("SNAME").asString());
    ui->edtDNAME->setText(field("DNAME").asString());
    ui->edtBIKO->setText(field("BIKO").asString());

    bool locked = false;
    const QDateTime ended = field("ENDDTM").asDateTime();
    if (!IsZeroDate(ended.date())) {
        ui->lblEND->show();
        ui->lblENDDTM->setText(ended.toString(QStringLiteral("yyyy/MM/dd HH:mm")));
        ui->lblENDDTM->show();
        locked = true;
    } else {
        const bool explained = field("PRNKBN").asInteger() == 1;
        ui->lblUPD->setText(explained ? QStringLiteral("説明済") : QStringLiteral("修　正"));
        ui->lblUPD->show();
        locked = explained;
    }
    if (field("DELKBN").asInteger() == 1) {
        // An ended case keeps its mark hidden.
        ui->lblUPD->setText(QStringLiteral("削除済"));
        locked = true;
    }
    ADOQ.close();

    GetKanjaInfo();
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

bool TFrmInput::GetKanjaInfo()
{
    ADOQKanja.setInteger(QStringLiteral("ID"), int(PatientID()));
    ADOQKanja.open();
    const bool found = !ADOQKanja.isEmpty();
    if (!found) {
        for (QLabel *label : {ui->lblKANA, ui->lblNAME, ui->lblBIRTH, ui->lblSEX, ui->lblAGE})
            label->clear();
    } else {
        ui->lblKANA->setText(ADOQKanja.field(QStringLiteral("KANA")).asString());
        ui->lblNAME->setText(ADOQKanja.field(QStringLiteral("NAME")).asString());
        ui->lblSEX->setText(ADOQKanja.field(QStringLiteral("SEX")).asInteger() == 0 ? QStringLiteral("男性")
                                                                                     : QStringLiteral("女性"));
        const DbField birth = ADOQKanja.field(QStringLiteral("BIRTH"));
        if (birth.isNull()) {
            ui->lblBIRTH->clear();
            ui->lblAGE->clear();
        } else {
            ui->lblBIRTH->setText(JapaneseEra::format(birth.asDate(), QStringLiteral("gg e\"年(\"yyyy\") \"m\"月\"d\"日\"")));
            const QDateTime explained(ui->dtpDTE->date(), QTime(0, 0), Qt::UTC);
            ui->lblAGE->setText(QString::number(CalcAge(birth.asDateTime(), explained)));
        }
    }
    ADOQKanja.close();
    return found;
}

int TFrmInput::HourOf(const QString &text)
{
    if (text.isEmpty())
        return -1;
    bool ok = false;
    const int hour = text.toInt(&ok);
    return ok ? hour : -2;
}

bool TFrmInput::CheckInput()
{
    if (PatientID() == 0)
        return Warn(this, QStringLiteral("患者番号が入力されていません。"), ui->nedtID);
    if (!GetKanjaInfo())
        return Warn(this, QStringLiteral("存在しない患者番号が入力されています。"), ui->nedtID);
    if (trimBlanks(ui->memRIYU->toPlainText()).isEmpty()
        && !Confirm(this, QStringLiteral("拘束の必要な理由が未入力ですがよろしいですか？"), ui->memRIYU))
        return false;
    if (trimBlanks(ui->memHOHO->toPlainText()).isEmpty()
        && !Confirm(this, QStringLiteral("身体拘束の方法が未入力ですがよろしいですか？"), ui->memHOHO))
        return false;
    if (trimBlanks(ui->memKDTM->toPlainText()).isEmpty()
        && !Confirm(this, QStringLiteral("拘束の時間帯が未入力ですがよろしいですか？"), ui->memKDTM))
        return false;
    if (ui->dtpENDDATE->isChecked() && ui->dtpSTRDATE->date() > ui->dtpENDDATE->date())
        return Warn(this, QStringLiteral("拘束終了予定日が拘束開始予定日より前の日付です。"), ui->dtpSTRDATE);
    if (trimBlanks(ui->edtSNAME->text()).isEmpty()
        && !Confirm(this, QStringLiteral("説明者が未入力ですがよろしいですか？"), ui->edtSNAME))
        return false;
    if (ui->dtpDTE->date() > ui->dtpSTRDATE->date()
        && !Confirm(this, QStringLiteral("説明日付が拘束開始日より後ですがよろしいですか？"), ui->dtpDTE))
        return false;
    const int startHour = HourOf(ui->edtSTRTIME->text());
    if (startHour != -1 && (startHour < 0 || startHour > 24))
        return Warn(this, QStringLiteral("開始時間が不正です。"), ui->edtSTRTIME);
    const int endHour = HourOf(ui->edtENDTIME->text());
    if (endHour != -1 && (endHour < 0 || endHour > 24))
        return Warn(this, QStringLiteral("終了時間が不正です。"), ui->edtENDTIME);

    // A patient has at most one case that is not ended, and the new start, to the hour,
    // must not lie in another case's period, from its planned start to its actual end.
    if (const TCaseConflict conflict = CaseStore::FindConflict(session().dmMAIN->ADOCPOST, Entry()))
        return Warn(this, CaseConflictText(conflict), nullptr);

    if (session().NtDataExists) {
        ADOQNtData.setInt64(QStringLiteral("ID"), PatientID());
        ADOQNtData.setText(QStringLiteral("DTE"), ui->dtpSTRDATE->date().toString(kDayFormat));
        ADOQNtData.open();
        const bool admitted = !ADOQNtData.isEmpty();
        ADOQNtData.close();
        if (!admitted
            && !Dialogs::question(this, AppTitle,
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
    int KNO = FKNO;
    const bool saved = ErrorGuard::run(this, &session().dmMAIN->ADOCPOST, [&] {
        TCaseConflict conflict;
        KNO = CaseStore::Save(session().dmMAIN->ADOCPOST, Entry(), session().LoginUserID, conflict);
        if (conflict)
            RefuseWrite(CaseConflictText(conflict));
    });
    if (saved)
        FKNO = KNO;
    return saved;
}

TCaseEntry TFrmInput::Entry() const
{
    const bool hasEnd = ui->dtpENDDATE->isChecked();
    TCaseEntry entry;
    entry.KNO = FKNO;
    entry.ID = PatientID();
    entry.DTE = ui->dtpDTE->date().toString(kDayFormat);
    entry.RIYU = MemoText(ui->memRIYU);
    entry.HOHO = MemoText(ui->memHOHO);
    entry.KDTM = MemoText(ui->memKDTM);
    entry.TOKKI = MemoText(ui->memTOKKI);
    entry.STRDATE = ui->dtpSTRDATE->date().toString(kDayFormat);
    entry.STRTIME = HourOf(ui->edtSTRTIME->text());
    entry.ENDDATE = hasEnd ? ui->dtpENDDATE->date().toString(kDayFormat) : QStringLiteral("18991230");
    entry.ENDTIME = hasEnd ? HourOf(ui->edtENDTIME->text()) : -1;
    entry.SNAME = ui->edtSNAME->text();
    entry.DNAME = ui->edtDNAME->text();
    entry.BIKO = ui->edtBIKO->text();
    return entry;
}

void TFrmInput::bbtnUpdateClick()
{
    if (!CheckInput())
        return;
    if (!Dialogs::question(this, AppTitle, QStringLiteral("登録します。よろしいですか？"), Dialogs::Icon::Information))
        return;
    if (SaveData())
        accept();
}

void TFrmInput::sbSrcClick()
{
    int id = 0;
    if (!SearchPatient(this, id))
        return;
    ui->nedtID->setAsInteger(id);
    GetKanjaInfo();
}

void TFrmInput::btnHojo1Click()
{
    FrmInpHojo1 = new TFrmInpHojo1(this);
    if (FrmInpHojo1->exec() == QDialog::Accepted) {
        ui->memHOHO->setPlainText(FrmInpHojo1->_HOHO());
        ui->memHOHO->setFocus();
    }
    delete FrmInpHojo1;
    FrmInpHojo1 = nullptr;
}

void TFrmInput::btnHojo2Click()
{
    FrmInpHojo2 = new TFrmInpHojo2(this);
    if (FrmInpHojo2->exec() == QDialog::Accepted) {
        ui->memKDTM->setPlainText(FrmInpHojo2->_KDTM());
        ui->memKDTM->setFocus();
    }
    delete FrmInpHojo2;
    FrmInpHojo2 = nullptr;
}

void TFrmInput::dtpENDDATEChange()
{
    ui->edtENDTIME->setEnabled(ui->dtpENDDATE->isChecked());
}

bool OpenCaseEntry(QWidget *owner, int &KNO)
{
    FrmInput = new TFrmInput(owner);
    FrmInput->set_KNO(KNO);
    const bool saved = FrmInput->exec() == QDialog::Accepted;
    if (saved)
        KNO = FrmInput->_KNO();
    delete FrmInput;
    FrmInput = nullptr;
    return saved;
}
