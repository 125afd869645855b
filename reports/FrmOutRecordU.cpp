/*
 * The review-record report window, built on the shared selection window for the Review table with
 * only a print button. The button loads the cases and their review records, then hands both to
 * PrintReviewRecordPages on portrait pages.
 */
#include "reports/FrmOutRecordU.h"
#include "ui_FrmOutRecordU.h"

#include "components/print/plPrev.h"
#include "components/print/plSetPrinter.h"
#include "reports/ReviewRecordPages.h"
#include "session/Session.h"
#include "ui/ReportFrame.h"

TFrmOutRecord::TFrmOutRecord(QWidget *parent)
    : TFrmOutRecordBase(parent, TRecordTable::Review), ui(new Ui::TFrmOutRecord)
{
    ui->setupUi(clientArea());
    slblTitle()->setText(QStringLiteral("身体拘束に関する経過観察・再検討　指定期間記録一括出力"));
    addBottomButton(ui->bbtnExec);
    SetUpSelection({ui->nedtID, ui->lblKNJNM, ui->dtpFr, ui->dtpTo, ui->cbEnd, ui->cbOnlyrec}, ui->sbSrc,
                   {ui->ShadowLabel6, ui->ShadowLabel1});
    connect(ui->bbtnExec, &QPushButton::clicked, this, &TFrmOutRecord::bbtnExecClick);
}

TFrmOutRecord::~TFrmOutRecord() = default;

void TFrmOutRecord::bbtnExecClick()
{
    ReportFrame::RunReportAction(
        this, [this] { return LoadCases(); }, QStringLiteral("該当データはありませんでした。"),
        [this] { PrintReport(); });
}

void TFrmOutRecord::LoadRecords(const TRecordReportFilter &filter)
{
    // aryData runs in step with aryBase, one vector of records per case.
    aryData = RecordReportStore::ReadReviewRecords(db(), filter, aryBase);
}

void TFrmOutRecord::PrintReport()
{
    ReportFrame::SetupPrinter(*plSetPrinter1, *plPrev1, poPortrait, QStringLiteral("経過観察・再検討記録"));
    ReportFrame::RunDocument(*plPrev1, [this] { PrintReviewRecordPages(*plPrev1, aryBase, aryData); });
}

// KNO is set before exec so that FormShow can preset the patient and period; the window is
// released when the function returns.
void OpenReviewRecordReport(QWidget *owner, int KNO)
{
    TFrmOutRecord window(owner);
    window.set_KNO(KNO);
    window.exec();
}
