#include "FrmInpRecordU.h"
#include "ui_FrmInpRecordU.h"

#include "CommonU.h"
#include "Dialogs.h"
#include "ErrorGuard.h"
#include "Session.h"
#include "UiHelpers.h"
#include "UntDM.h"
#include "WindowOpeners.h"

#include <QCoreApplication>
#include <QShowEvent>
#include <QSignalBlocker>

TFrmInpRecord *FrmInpRecord = nullptr;

namespace {

const QColor kMarkColour(166, 202, 240);   // sky blue
const QColor kStateColour(192, 220, 192);  // light green
const QColor kStateText(0x00, 0x00, 0x80); // navy

void Paint(QLabel *label, const QColor &background, const QColor &text)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, background);
    pal.setColor(QPalette::WindowText, text);
    label->setPalette(pal);
}

} // namespace

TFrmInpRecord::TFrmInpRecord(QWidget *parent)
    : TFrmOBase(parent), ui(new Ui::TFrmInpRecord), ADOQ(session().dmMAIN->ADOCPOST), FDayMarks(session().dmMAIN->ADOCPOST)
{
    ui->setupUi(clientArea());
    resize(660, 650);
    slblTitle()->setText(QStringLiteral("緊急やむを得ない身体拘束に関する経過観察・再検討記録"));
    StyleCaseHeader(ui->pnlHeader);
    StyleCaptionCells(clientArea());
    Paint(ui->lblUPD, kStateColour, kStateText);
    Paint(ui->lblJOGAI, kMarkColour, Qt::black);
    Paint(ui->lblJRIYU2, kMarkColour, Qt::black);
    ui->lblJRIYU2->setText(SanteiDayMarkText);
    for (TWakuLabel *mark : {ui->lblJOGAI, ui->lblJRIYU2}) {
        mark->setAutoSize(false);
        mark->setOutline(true);
    }
    addBottomButton(ui->bbtnUpdate);

    setInputMethodOff(ui->dtpDATE);
    ui->dtpTIME->setEditStyle(TplDateEdit::desHourMinute);
    ui->dtpTIME->setCanEmpty(true);
    ui->dtpTIME->setEnterNext(true);

    connect(ui->dtpDATE, &QDateEdit::dateChanged, this, &TFrmInpRecord::dtpDATEChange);
    connect(ui->bbtnUpdate, &QPushButton::clicked, this, &TFrmInpRecord::bbtnUpdateClick);
    connect(ui->bbtnJogai, &QPushButton::clicked, this, &TFrmInpRecord::bbtnJogaiClick);
    connect(ui->Button1, &QPushButton::clicked, this, &TFrmInpRecord::Button1Click);
}

TFrmInpRecord::~TFrmInpRecord() = default;

void TFrmInpRecord::showEvent(QShowEvent *event)
{
    TFrmOBase::showEvent(event);
    if (!event->spontaneous())
        InitForm();
}

void TFrmInpRecord::InitForm()
{
    QCoreApplication::processEvents();
    ErrorGuard::run(this, &session().dmMAIN->ADOCPOST, [this] {
        FCase = ShowCaseHeader(ADOQ, FKNO, THourStyle::Entry,
                               {ui->lblID, ui->lblKNJNM, ui->lblSTRDTM, ui->lblENDDTM});
        const QSignalBlocker quiet(ui->dtpDATE); // the marks are refreshed once below
        if (FRNO != 0) {
            ADOQ.clear();
            ADOQ.add(QStringLiteral(R"(SELECT * FROM "OVO2"."D_RESTRAINTREC")"));
            ADOQ.add(QStringLiteral(R"( WHERE "KNO" = :KNO)"));
            ADOQ.add(QStringLiteral(R"(   AND "RNO" = :RNO)"));
            ADOQ.setInteger(QStringLiteral("KNO"), FKNO);
            ADOQ.setInteger(QStringLiteral("RNO"), FRNO);
            ADOQ.open();
            if (!ADOQ.isEmpty()) {
                const bool deleted = ADOQ.field(QStringLiteral("DELKBN")).asInteger() != 0;
                ui->lblUPD->setText(deleted ? QStringLiteral("削除済") : QStringLiteral("修　正"));
                ui->lblUPD->setVisible(true);
                ui->bbtnUpdate->setEnabled(!deleted);
                const QDateTime DTM = ADOQ.field(QStringLiteral("DTM")).asDateTime();
                ui->dtpDATE->setDate(DTM.date());
                dtpDATEChange();
                ui->dtpTIME->setDateTime(DTM);
                ui->edtRECTANTO->setText(ADOQ.field(QStringLiteral("RECTANTO")).asString());
                ui->memMEMBER->setPlainText(ADOQ.field(QStringLiteral("MEMBER")).asString());
                ui->memKENTO->setPlainText(ADOQ.field(QStringLiteral("KENTO")).asString());
            }
            ADOQ.close();
        } else {
            const QDateTime now = QDateTime::currentDateTime();
            ui->dtpDATE->setDate(now.date());
            ui->dtpTIME->setDateTime(QDateTime(now.date(), now.time(), Qt::UTC));
            ui->lblUPD->setVisible(false);
            dtpDATEChange();
        }
        FRECBK = ShownValues().value(); // the time entry was just filled, so it is valid
    });
}

// Reading the time entry validates it; nothing when the entry showed its fault.
std::optional<TrecBack> TFrmInpRecord::ShownValues()
{
    const std::optional<QDateTime> time = ui->dtpTIME->checkedDateTime();
    if (!time)
        return std::nullopt;
    TrecBack values;
    values.dtpDATE = QDateTime(ui->dtpDATE->date(), QTime(0, 0), Qt::UTC);
    values.dtpTIME = *time;
    values.RECTANTO = ui->edtRECTANTO->text();
    values.MENBER = ui->memMEMBER->toPlainText();
    values.KENTO = ui->memKENTO->toPlainText();
    return values;
}

int TFrmInpRecord::GetJogaiRiyu()
{
    return FDayMarks.GetJogaiRiyu(FKNO, ui->dtpDATE->date());
}

bool TFrmInpRecord::IsSanteiDay(qint64 ID, const QDate &day)
{
    return FDayMarks.IsSanteiDay(ID, day);
}

void TFrmInpRecord::dtpDATEChange()
{
    const bool santei = IsSanteiDay(FCase.ID, ui->dtpDATE->date());
    ShowDayMarks(ui->lblJOGAI, ui->lblJRIYU2, GetJogaiRiyu(), santei);
}

void TFrmInpRecord::Button1Click()
{
    ui->edtRECTANTO->setText(session().LoginUserName);
}

void TFrmInpRecord::bbtnJogaiClick()
{
    const auto &open = WindowOpeners().ExclusionDays;
    if (!open)
        return;
    open(this, FKNO, ui->dtpDATE->date());
    dtpDATEChange();
}

bool TFrmInpRecord::CheckInput()
{
    return ConfirmRecordDate(this, ui->dtpDATE->date(), FCase);
}

void TFrmInpRecord::bbtnUpdateClick()
{
    if (!CheckInput())
        return;
    if (!Dialogs::question(this, AppTitle, QStringLiteral("登録します。よろしいですか？"), Dialogs::Icon::Information))
        return;
    if (SaveData())
        accept();
}

bool TFrmInpRecord::SaveData()
{
    QVector<TRecordField> fields = {
        {QStringLiteral("KENTO"), ui->memKENTO->toPlainText()},
        {QStringLiteral("MEMBER"), ui->memMEMBER->toPlainText()},
        {QStringLiteral("RECTANTO"), ui->edtRECTANTO->text()},
    };
    return SaveRecord(this, TRecordTable::Review, FKNO, FRNO, ui->dtpDATE->date(), ui->dtpTIME, fields);
}

void TFrmInpRecord::bbtnCloseClick()
{
    if (ui->bbtnUpdate->isEnabled()) {
        const std::optional<TrecBack> shown = ShownValues();
        if (!shown)
            return; // the time entry has shown what is wrong and holds the focus
        const bool changed = shown->dtpDATE != FRECBK.dtpDATE || shown->dtpTIME != FRECBK.dtpTIME
                             || shown->RECTANTO != FRECBK.RECTANTO || shown->MENBER != FRECBK.MENBER
                             || shown->KENTO != FRECBK.KENTO;
        if (changed && !ConfirmCloseUnsaved(this))
            return;
    }
    TFrmOBase::bbtnCloseClick();
}

bool OpenReviewRecordEntry(QWidget *owner, int KNO, int &RNO)
{
    FrmInpRecord = new TFrmInpRecord(owner);
    FrmInpRecord->set_KNO(KNO);
    FrmInpRecord->set_RNO(RNO);
    const bool saved = FrmInpRecord->exec() == QDialog::Accepted;
    if (saved)
        RNO = FrmInpRecord->_RNO();
    delete FrmInpRecord;
    FrmInpRecord = nullptr;
    return saved;
}
