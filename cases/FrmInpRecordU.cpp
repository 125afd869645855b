/*
 * Entry window of a case's review record, built on TRecordEntryWindow with the review table and
 * whole-snapshot close comparison. ShowValues fills the participants and review memos from a
 * loaded record, and KindValues returns the same two texts. Fields lists the three columns written
 * on save, the recorder among them.
 */
#include "cases/FrmInpRecordU.h"
#include "ui_FrmInpRecordU.h"

#include "platform/widgets/UiHelpers.h"

TFrmInpRecord *FrmInpRecord = nullptr;

namespace {

const QColor kStateColour(192, 220, 192); // light green
const QColor kStateText(0x00, 0x00, 0x80); // navy

} // namespace

TFrmInpRecord::TFrmInpRecord(QWidget *parent)
    : TRecordEntryWindow(parent, TRecordTable::Review, TCloseCompare::WholeSnapshot), ui(new Ui::TFrmInpRecord)
{
    ui->setupUi(clientArea());
    resize(660, 650);
    slblTitle()->setText(QStringLiteral("緊急やむを得ない身体拘束に関する経過観察・再検討記録"));
    StyleCaseHeader(ui->pnlHeader);
    StyleCaptionCells(clientArea());
    PaintEntryLabel(ui->lblUPD, kStateColour, kStateText);
    ui->lblJRIYU2->setText(SanteiDayMarkText);
    // Both marks keep a fixed size with a drawn frame instead of sizing themselves to their text.
    for (TWakuLabel *mark : {ui->lblJOGAI, ui->lblJRIYU2}) {
        mark->setAutoSize(false);
        mark->setOutline(true);
    }
    addBottomButton(ui->bbtnUpdate);
    setInputMethodOff(ui->dtpDATE);

    // Runs after every control is built and styled, since it is handed the form's controls.
    SetupEntry(ControlsOf(*ui));
}

TFrmInpRecord::~TFrmInpRecord() = default;

void TFrmInpRecord::ShowValues(const RecordSet &record)
{
    ui->memMEMBER->setPlainText(record.field(0, QStringLiteral("MEMBER")).asString());
    ui->memKENTO->setPlainText(record.field(0, QStringLiteral("KENTO")).asString());
}

QVariantList TFrmInpRecord::KindValues() const
{
    return {ui->memMEMBER->toPlainText(), ui->memKENTO->toPlainText()};
}

QVector<TRecordField> TFrmInpRecord::Fields() const
{
    return {
        {QStringLiteral("KENTO"), ui->memKENTO->toPlainText()},
        {QStringLiteral("MEMBER"), ui->memMEMBER->toPlainText()},
        {QStringLiteral("RECTANTO"), ui->edtRECTANTO->text()},
    };
}

// FrmInpRecord is passed so that it points at this window while the window is shown.
bool OpenReviewRecordEntry(QWidget *owner, int KNO, int &RNO)
{
    return ShowRecordEntry(FrmInpRecord, owner, KNO, RNO);
}
