#include "FrmOutRecordU.h"
#include "ui_FrmOutRecordU.h"

#include "RecordReportSelection.h"
#include "ReportFrame.h"
#include "Session.h"
#include "UiHelpers.h"
#include "UntDM.h"
#include "plPrev.h"
#include "plSetPrinter.h"

#include <QShowEvent>

namespace {

// Page layout in 0.1 mm.
constexpr int kLeft = 120, kRight = 1980;
constexpr int kColumnLines[] = {120, 320, 1340, 1740, 1980};
constexpr int kPageFoot = 2700;
constexpr int kContinuationTop = 200;
constexpr int kRowHeight = 40;
constexpr int kMinRowHeight = 200;

} // namespace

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

void TFrmOutRecord::PrintPageNumber(int page)
{
    plPrev1->TextOutRB(kRight, 195, QString::number(page) + QStringLiteral(" 頁"));
}

void TFrmOutRecord::PrintReport()
{
    ReportFrame::SetupPrinter(*plSetPrinter1, *plPrev1, poPortrait, QStringLiteral("経過観察・再検討記録"));
    TplPrev &prev = *plPrev1;
    const auto columnLines = [&prev](int top, int bottom) {
        for (const int x : kColumnLines)
            prev.Line(x, x, top, bottom);
    };
    ReportFrame::RunDocument(prev, [&] {
        for (qsizetype c = 0; c < aryBase.size(); ++c) {
            if (c > 0)
                prev.NewPage();
            int page = 1;
            prev.LineWidth(1);

            // First-page heading of the case.
            prev.RectLine(kLeft, kRight, 200, 420);
            prev.RectLine(300, 1800, 250, 320);
            prev.FontSize(9);
            prev.TextOutLB(kLeft, 195, QStringLiteral("管理№：") + QString::number(aryBase.at(c).KNO));
            prev.FontSize(16);
            prev.TextRectCC(300, 1800, 250, 320, QStringLiteral("緊急やむを得ない身体拘束に関する経過観察・再検討記録"));
            prev.FontSize(14);
            prev.TextOutRB(1900, 400, aryBase.at(c).KNM + QStringLiteral(" 様"));
            prev.FontSize(12);
            prev.TextRectCC(120, 320, 420, 500, QStringLiteral("日時"));
            prev.TextRectCC(320, 1340, 420, 500, QStringLiteral("日々の心身の状態等の観察・再検討結果"));
            const QString participants = QStringLiteral("カンファレンス参加者");
            ReportFrame::FitFontSize(prev, participants, 1740 - 1340, 12, 6);
            prev.TextRectCC(1340, 1740, 420, 500, participants);
            prev.FontSize(12);
            prev.TextRectCC(1740, 1980, 420, 500, QStringLiteral("記録者"));
            columnLines(420, 500);
            prev.Line(kLeft, kRight, 500, 500);
            PrintPageNumber(page);

            prev.FontSize(10);
            int T = 500;
            for (const TrecData &rec : std::as_const(aryData.at(c))) {
                if (T > kPageFoot) {
                    prev.NewPage();
                    ++page;
                    prev.Line(kLeft, kRight, kContinuationTop, kContinuationTop);
                    PrintPageNumber(page);
                    T = kContinuationTop;
                }
                // The date column; each mark keeps its line when those above it are absent.
                prev.TextRectLT(130, 320, T, T + 40, rec.DTM.toString(QStringLiteral("yyyy/M/d")));
                const QString time = rec.DTM.toString(QStringLiteral("hh:mm"));
                if (time != QStringLiteral("00:00"))
                    prev.TextRectLT(130, 320, T + 40, T + 80, time);
                if (rec.NODAY == 1)
                    prev.TextRectLT(130, 320, T + 80, T + 120, QStringLiteral("(拘束なし)"));
                if (rec.JRIYU1 == 1)
                    prev.TextRectLT(130, 320, T + 120, T + 160, QStringLiteral("(ｱｲｳ該当)"));
                if (rec.JRIYU2 == 1)
                    prev.TextRectLT(130, 320, T + 160, T + 200, QStringLiteral("(除外算定)"));

                QStringList kento = ReportFrame::TextLines(rec.KENTO);
                QStringList member = ReportFrame::TextLines(rec.MEMBER);
                QStringList tanto = ReportFrame::TextLines(rec.RECTANTO);
                int B = T;
                while (!kento.isEmpty() || !member.isEmpty() || !tanto.isEmpty()) {
                    const int b1 = prev.StringListOut(kento, {}, 330, 1330, T, kPageFoot, kRowHeight, 2);
                    const int b2 = prev.StringListOut(member, {}, 1350, 1730, T, kPageFoot, kRowHeight, 2);
                    const int b3 = prev.StringListOut(tanto, {}, 1745, 1975, T, kPageFoot, kRowHeight, 2);
                    B = std::max({b1, b2, b3});
                    if (kento.isEmpty() && member.isEmpty() && tanto.isEmpty())
                        break;
                    // The row goes on at the head of the next page, without closing lines.
                    columnLines(T, B);
                    prev.NewPage();
                    ++page;
                    PrintPageNumber(page);
                    T = B = kContinuationTop;
                }
                if (B - T < kMinRowHeight)
                    B = T + kMinRowHeight;
                columnLines(T, B);
                prev.Line(kLeft, kRight, B, B);
                T = B;
            }
        }
    });
}

void OpenReviewRecordReport(QWidget *owner, int KNO)
{
    TFrmOutRecord window(owner);
    window.set_KNO(KNO);
    window.exec();
}
