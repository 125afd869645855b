#include "masters/FrmMntKanjaU.h"
#include "ui_FrmMntKanjaU.h"

#include "components/controls/JapaneseEra.h"
#include "components/controls/ShadoLbl.h"
#include "data/NursingNeedStore.h"
#include "data/PatientStore.h"
#include "masters/FrmReKanjaU.h"
#include "masters/MasterHistory.h"
#include "platform/core/Clock.h"
#include "platform/core/DbError.h"
#include "platform/core/TextTrim.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/ErrorGuard.h"
#include "platform/widgets/UiHelpers.h"
#include "session/CommonU.h"
#include "session/Session.h"
#include "ui/FrmSrcKanjaU.h"
#include "ui/WindowOpeners.h"

#include <QButtonGroup>
#include <QInputMethodEvent>
#include <limits>

TFrmMntKanja *FrmMntKanja = nullptr;

namespace {

const QString kCaption = QStringLiteral("OVO2");
// The patient number column is a 32-bit integer; the entry field takes ten digits.
const qint64 kMaxPatientNumber = std::numeric_limits<qint32>::max();
const QString kNumberTooLarge = QStringLiteral("患者番号は2147483647以下で入力してください。");

void Refuse(QWidget *parent, const QString &text)
{
    Dialogs::warning(parent, kCaption, text);
}

bool Ask(QWidget *parent, const QString &text)
{
    return Dialogs::question(parent, kCaption, text, Dialogs::Icon::Information);
}

bool IsKanaReading(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x3041 || u > 0x30FF)
            return false;
    }
    return true;
}

// Hiragana as full-width katakana; katakana and the long vowel mark stay.
QString ToKatakana(const QString &reading)
{
    QString out = reading;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if ((u >= 0x3041 && u <= 0x3096) || u == 0x309D || u == 0x309E)
            c = QChar(char16_t(u + 0x60));
    }
    return out;
}

} // namespace

TFrmMntKanja::TFrmMntKanja(QWidget *parent) : TFrmOBase(parent), ui(new Ui::TFrmMntKanja), rgSex(new QButtonGroup(this))
{
    ui->setupUi(clientArea());
    slblTitle()->setText(QStringLiteral("患者メンテナンス"));
    addBottomButton(ui->pnlBottomButtons);
    // At least as high as its rows need, so that no box is pressed below its text.
    setMinimumSize(QSize(632, 474).expandedTo(minimumSizeHint()));
    resize(minimumSize());

    rgSex->addButton(ui->rbMale, 0);
    rgSex->addButton(ui->rbFemale, 1);

    ui->nedtID->setFigure(0);
    ui->nedtID->setLimit(true);
    ui->nedtID->setMin(0);
    ui->nedtID->setMax(9999999999.0L);
    ui->nedtID->setMaxIntLength(10);
    ui->nedtID->setZeroVisible(false);

    ui->pdeBirth->setEditStyle(TplDateEdit::desYearMonthDay);
    ui->pdeBirth->setEditGengo(true);
    ui->pdeBirth->setGengo(false);
    ui->pdeBirth->setYeardigit(TplDateEdit::yddigit4);
    ui->pdeBirth->setCanEmpty(true);
    ui->pdeBirth->setExitCheck(true);
    ui->pdeBirth->setDisplayError(true);
    ui->pdeBirth->setDialogCaption(QStringLiteral("日付時刻入力"));

    // Fields of numbers and addresses in Latin letters take no input method.
    for (QWidget *w :
         {static_cast<QWidget *>(ui->edtPost), static_cast<QWidget *>(ui->edtTEL), static_cast<QWidget *>(ui->edtFAX),
          static_cast<QWidget *>(ui->edtKeitai), static_cast<QWidget *>(ui->edtEMail)})
        setInputMethodOff(w);
    ui->shpSts->setVisible(false);

    // The kana is built from the readings that the input method converts in the name field.
    ui->edtName->installEventFilter(this);

    connect(ui->nedtID, &TNumberEdit::exited, this, &TFrmMntKanja::nedtIDExit);
    connect(ui->pdeBirth, &TplDateEdit::exited, this, &TFrmMntKanja::pdeBirthExit);
    for (QLineEdit *e : {ui->edtName, ui->edtPost, ui->edtAdr1, ui->edtAdr2, ui->edtTEL, ui->edtFAX, ui->edtKeitai,
                         ui->edtEMail, ui->edtBiko})
        connect(e, &QLineEdit::textChanged, this, &TFrmMntKanja::edtNameChange);
    connect(ui->sbSrc, &QToolButton::clicked, this, &TFrmMntKanja::sbSrcClick);
    connect(ui->bbtnInsert, &QPushButton::clicked, this, &TFrmMntKanja::bbtnInsertClick);
    connect(ui->bbtnDelete, &QPushButton::clicked, this, &TFrmMntKanja::bbtnDeleteClick);
    connect(ui->bbtnRe, &QPushButton::clicked, this, &TFrmMntKanja::bbtnReClick);
    connect(ui->bbtnOut, &QPushButton::clicked, this, &TFrmMntKanja::bbtnOutClick);
}

TFrmMntKanja::~TFrmMntKanja() = default;

bool TFrmMntKanja::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->edtName && event->type() == QEvent::InputMethod)
        NameEditInputMethod(static_cast<QInputMethodEvent *>(event));
    return TFrmOBase::eventFilter(watched, event);
}

// Each text that the input method commits to the name adds its reading to the kana: the
// last composition shown in kana before conversion, in katakana. A commit without such a
// reading (text typed through the input method in another script) adds one blank.
void TFrmMntKanja::NameEditInputMethod(const QInputMethodEvent *event)
{
    const QString committed = event->commitString();
    if (!committed.isEmpty()) {
        QString reading = FstrReading;
        if (reading.isEmpty() && IsKanaReading(committed))
            reading = committed;
        ui->edtKana->setText(ui->edtKana->text() + (reading.isEmpty() ? QStringLiteral(" ") : ToKatakana(reading)));
        FstrReading.clear();
    }
    const QString preedit = event->preeditString();
    if (IsKanaReading(preedit))
        FstrReading = preedit;
    else if (preedit.isEmpty())
        FstrReading.clear();
}

void TFrmMntKanja::FormShow()
{
    ShowPatient(0);
    ui->nedtID->setFocus();
}

// The whole number in the number field; a number beyond the column's range is refused.
bool TFrmMntKanja::PatientNumber(int &id)
{
    const qint64 value = ui->nedtID->asInt64();
    if (value > kMaxPatientNumber) {
        Refuse(this, kNumberTooLarge);
        return false;
    }
    id = int(value);
    return true;
}

void TFrmMntKanja::nedtIDExit()
{
    int id = 0;
    if (!PatientNumber(id)) {
        ui->shpSts->setVisible(false);
        ui->bbtnDelete->setEnabled(false);
        ui->nedtID->setFocus();
        return;
    }
    ShowPatient(id);
}

// This runs while the window is being shown or inside a focus change, which no exception may
// cross: a failing lookup is reported here through the one failure path.
void TFrmMntKanja::ShowPatient(int id)
{
    ErrorGuard::run(this, &db(), [&] { LoadPatient(id); });
}

void TFrmMntKanja::LoadPatient(int id)
{
    ui->shpSts->setVisible(id != 0);
    const std::optional<PatientStore::TKanjaCurrent> current = PatientStore::ReadCurrent(db(), id);
    ui->bbtnDelete->setEnabled(current.has_value());
    FShownRNO = current ? current->RNO : 0;
    if (!current) {
        SetStateLabel(ui->lblSts, QStringLiteral("新　規"), QColor(0, 0, 0xFF));
        ui->edtKana->clear();
        ui->edtName->clear();
        for (QLineEdit *e :
             {ui->edtPost, ui->edtAdr1, ui->edtAdr2, ui->edtTEL, ui->edtKeitai, ui->edtFAX, ui->edtEMail, ui->edtBiko})
            e->clear();
        ui->rbMale->setChecked(true);
        ui->pdeBirth->setEditEmpty();
    } else {
        SetStateLabel(ui->lblSts, QStringLiteral("更　新"), QColor(0, 0x80, 0));
        const TKanjaVersion &v = current->version;
        // The name first: emptying it empties the kana.
        ui->edtName->setText(v.NAME);
        ui->edtKana->setText(v.KANA);
        rgSex->button(v.SEX == 0 ? 0 : 1)->setChecked(true);
        ui->pdeBirth->setDate(v.BIRTH);
        ui->edtPost->setText(v.POSTCD);
        ui->edtAdr1->setText(v.ADR1);
        ui->edtAdr2->setText(v.ADR2);
        ui->edtTEL->setText(v.TEL);
        ui->edtKeitai->setText(v.KEITAI);
        ui->edtFAX->setText(v.FAX);
        ui->edtEMail->setText(v.MAIL);
        ui->edtBiko->setText(v.BIKO);
    }
    FstrReading.clear();
    ShowBirthInfo();
}

void TFrmMntKanja::pdeBirthExit()
{
    ShowBirthInfo();
}

void TFrmMntKanja::ShowBirthInfo()
{
    if (ui->pdeBirth->isEmpty()) {
        ui->lblAGE->clear();
        ui->lblBIRTH->clear();
        return;
    }
    const std::optional<QDateTime> birth = ui->pdeBirth->dateTime();
    if (!birth)
        return; // the entry has shown what is wrong and holds the focus
    ui->lblAGE->setText(QString::number(CalcAge(*birth, Clock::current().now())));
    ui->lblBIRTH->setText(JapaneseEra::format(birth->date(), QStringLiteral("yyyy/m/d\" (\"gge\"年\"m\"月\"d\"日)\"")));
}

void TFrmMntKanja::edtNameChange()
{
    if (ui->edtName->text().isEmpty())
        ui->edtKana->clear();
}

void TFrmMntKanja::sbSrcClick()
{
    int id = 0;
    if (SearchPatient(this, id))
        ui->nedtID->setAsInteger(id);
    nedtIDExit();
}

void TFrmMntKanja::bbtnInsertClick()
{
    // A failed read in the checks is reported here and the typed values stay.
    if (!ErrorGuard::passes(this, &db(), [this] { return CheckInput() && IsChanged(); }))
        return;
    int id = 0;
    PatientNumber(id);
    if (UpdatePatient())
        ShowPatient(id);
    ui->nedtID->setFocus();
}

bool TFrmMntKanja::CheckInput()
{
    int id = 0;
    if (ui->nedtID->asInt64() == 0) {
        Refuse(this, QStringLiteral("患者番号が未入力です。"));
        ui->nedtID->setFocus();
        return false;
    }
    if (!PatientNumber(id)) {
        ui->nedtID->setFocus();
        return false;
    }
    if (trimBlanks(ui->edtName->text()).isEmpty()) {
        Refuse(this, QStringLiteral("氏名が未入力です。"));
        ui->edtName->setFocus();
        return false;
    }
    if (ui->pdeBirth->isEmpty()) {
        Refuse(this, QStringLiteral("生年月日が未入力です。"));
        ui->pdeBirth->setFocus();
        return false;
    }
    if (!ui->pdeBirth->dateTime())
        return false; // the entry has shown what is wrong with the birth date
    return Ask(this, QStringLiteral("更新します。\r\nよろしいですか？"));
}

namespace {

TKanjaVersion FormVersion(int id, const Ui::TFrmMntKanja &ui, int sex)
{
    TKanjaVersion v;
    v.ID = id;
    v.KANA = ui.edtKana->text();
    v.NAME = ui.edtName->text();
    v.SEX = sex;
    v.BIRTH = ui.pdeBirth->dateTime().value_or(QDateTime()).date(); // checked by CheckInput
    v.POSTCD = ui.edtPost->text();
    v.ADR1 = ui.edtAdr1->text();
    v.ADR2 = ui.edtAdr2->text();
    v.TEL = ui.edtTEL->text();
    v.KEITAI = ui.edtKeitai->text();
    v.FAX = ui.edtFAX->text();
    v.MAIL = ui.edtEMail->text();
    v.BIKO = ui.edtBiko->text();
    return v;
}

} // namespace

bool TFrmMntKanja::IsChanged()
{
    int id = 0;
    PatientNumber(id);
    const TKanjaVersion typed = FormVersion(id, *ui, rgSex->checkedId());
    const std::optional<PatientStore::TKanjaCurrent> current = PatientStore::ReadCurrent(db(), id);
    return !current || PatientStore::VersionDiffers(current->version, typed);
}

// The new version replaces the version that the window showed; when another PC has saved
// or deleted the patient since, nothing is written and the typed values stay.
bool TFrmMntKanja::UpdatePatient()
{
    int id = 0;
    PatientNumber(id);
    const TKanjaVersion version = FormVersion(id, *ui, rgSex->checkedId());
    return ErrorGuard::run(this, &db(),
                           [&] { PatientStore::SaveVersion(db(), version, FShownRNO, session().LoginUserID); },
                           {kCaption, QStringLiteral("更新に失敗しました。")});
}

void TFrmMntKanja::bbtnDeleteClick()
{
    int id = 0;
    if (!PatientNumber(id) || !CheckDelete())
        return;
    if (DeletePatient(id)) {
        ShowPatient(id);
        ui->nedtID->setFocus();
    }
}

bool TFrmMntKanja::CheckDelete()
{
    int id = 0;
    PatientNumber(id);
    if (!PatientStore::ReadCurrent(db(), id)) {
        Refuse(this, QStringLiteral("存在しない患者番号です。"));
        return false;
    }
    // A patient with an admission record of the nursing-need system, past or present,
    // stays.
    if (session().NtDataExists && NursingNeedStore::HasAdmission(db(), id)) {
        Refuse(this, QStringLiteral("入院情報があります。削除できません。"));
        return false;
    }
    return Ask(this, QStringLiteral("削除します。\r\nよろしいですか？"));
}

bool TFrmMntKanja::DeletePatient(int id)
{
    return ErrorGuard::run(this, &db(), [&] { PatientStore::Delete(db(), id, FShownRNO, session().LoginUserID); },
                           {kCaption, QStringLiteral("削除に失敗しました。")});
}

void TFrmMntKanja::bbtnReClick()
{
    const qint64 value = ui->nedtID->asInt64();
    FrmReKanja = new TFrmReKanja(this);
    FrmReKanja->set_ID(value > kMaxPatientNumber ? 0 : int(value));
    FrmReKanja->exec();
    delete FrmReKanja;
    FrmReKanja = nullptr;
}

void TFrmMntKanja::bbtnOutClick()
{
    OpenWindow(WindowOpeners().PatientList, this);
}

void OpenMntKanja(QWidget *owner)
{
    FrmMntKanja = new TFrmMntKanja(owner);
    FrmMntKanja->exec();
    delete FrmMntKanja;
    FrmMntKanja = nullptr;
}
