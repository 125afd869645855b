#include "FrmOutRecordU.h"
#include "ui_FrmOutRecordU.h"

#include "RecordReportSelection.h"
#include "ReviewRecordPages.h"
#include "ReportFrame.h"
#include "Session.h"
#include "UiHelpers.h"
#include "UntDM.h"
#include "plPrev.h"
#include "plSetPrinter.h"

#include <QShowEvent>

TFrmOutRecord::TFrmOutRecord(QWidget *parent)
    : TFrmOBase(parent)
    , ui(new Ui::TFrmOutRecord)
    , ADOQ(session().dmMAIN->ADOCPOST)
    , ADOQID(session().dmMAIN->ADOCPOST)
{
    ui->setupUi(clientArea());
    slblTitle()->setText(QStringLiteral("身体拘束に関する経過観察・再検討　指定期間記録一括出力"));
    addBottomButton(ui->bbtnExec);
    RecordReportSelection::SetUpControls(selection(), {ui->ShadowLabel6, ui->ShadowLabel1});
    setFixedSize(552, qMax(286, sizeHint().height()));

    plSetPrinter1 = new TplSetPrinter(this);
    plSetPrinter1->setObjectName(QStringLiteral("plSetPrinter1"));
    plPrev1 = new TplPrev(this);
    plPrev1->setObjectName(QStringLiteral("plPrev1"));
    ReportFrame::InitPreview(*plPrev1);

    connect(ui->nedtID, &TNumberEdit::exited, this, &TFrmOutRecord::nedtIDExit);
    connect(ui->sbSrc, &QPushButton::clicked, this, &TFrmOutRecord::sbSrcClick);
    connect(ui->bbtnExec, &QPushButton::clicked, this, &TFrmOutRecord::bbtnExecClick);
}

TFrmOutRecord::~TFrmOutRecord() = default;

void TFrmOutRecord::showEvent(QShowEvent *event)
{
    TFrmOBase::showEvent(event);
    if (!FShown && !event->spontaneous()) {
        FShown = true;
        FormShow();
    }
}

void TFrmOutRecord::FormShow()
{
    InitForm();
}

RecordReportSelection::Controls TFrmOutRecord::selection() const
{
    return {ui->nedtID, ui->lblKNJNM, ui->dtpFr, ui->dtpTo, ui->cbEnd, ui->cbOnlyrec};
}

void TFrmOutRecord::InitForm()
{
    RecordReportSelection::PreparePatientQuery(ADOQID);
    RecordReportSelection::Preset(this, selection(), ADOQ, ADOQID, FKNO);
}

void TFrmOutRecord::ShowPatientName()
{
    RecordReportSelection::ShowPatientName(this, selection(), ADOQID);
}

void TFrmOutRecord::nedtIDExit()
{
    ShowPatientName();
}

void TFrmOutRecord::sbSrcClick()
{
    RecordReportSelection::SearchPatient(this, selection(), ADOQID);
}

void TFrmOutRecord::bbtnExecClick()
{
    ReportFrame::RunReportAction(
        this, [this] { return LoadCases(); }, QStringLiteral("該当データはありませんでした。"),
        [this] { PrintReport(); });
}

qsizetype TFrmOutRecord::LoadCases()
{
    CursorGuard busy;
    const TRecordReportFilter filter = RecordReportSelection::Filter(selection());
    aryBase = RecordReportStore::ReadCases(session().dmMAIN->ADOCPOST, TRecordTable::Review, filter);
    aryData = RecordReportStore::ReadReviewRecords(session().dmMAIN->ADOCPOST, filter, aryBase);
    return aryBase.size();
}

void TFrmOutRecord::PrintReport()
{
    ReportFrame::SetupPrinter(*plSetPrinter1, *plPrev1, poPortrait, QStringLiteral("経過観察・再検討記録"));
    ReportFrame::RunDocument(*plPrev1, [this] { PrintReviewRecordPages(*plPrev1, aryBase, aryData); });
}

void OpenReviewRecordReport(QWidget *owner, int KNO)
{
    TFrmOutRecord window(owner);
    window.set_KNO(KNO);
    window.exec();
}
