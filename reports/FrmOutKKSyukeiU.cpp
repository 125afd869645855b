/*
 * Prints or exports a tally of restraint days per case over the period set in two date pickers.
 * Both buttons first refuse a start after the end. LoadCases then refills aryData from
 * ReadPeriodTally, and after that PrintList or OutputCsv runs. The print puts a grey header band
 * on each page, one row per case and a totals row after the last case. The CSV holds the same
 * cases under a period line and a caption line. The pickers are read again for the printed heading
 * and the CSV title, so these show the same dates the data were loaded for.
 */
#include "reports/FrmOutKKSyukeiU.h"
#include "ui_FrmOutKKSyukeiU.h"

#include "components/controls/ShadoLbl.h"
#include "components/print/plPrev.h"
#include "components/print/plSetPrinter.h"
#include "platform/core/Clock.h"
#include "platform/widgets/Dialogs.h"
#include "session/CommonU.h"
#include "session/Session.h"
#include "ui/ReportFrame.h"

namespace {

const QString Title = QStringLiteral("指定期間身体拘束集計");
const QColor Silver(0xC0, 0xC0, 0xC0);

// Right edges of the columns of a row, from the case number to the last count; the row
// starts at 140.
const int ColumnRight[] = {260, 480, 870, 1090, 1310, 1530, 1750, 1970, 2190, 2410, 2630, 2850};
const int Left = 140;
const int Right = 2850;
const int HeaderHeight = 90;
const int RowHeight = 60;
const int PageBottom = 1960; // a case whose row would start here goes to the next page

// Zero counts print as an empty cell, while the CSV writes 0.
QString CountText(int count)
{
    return count > 0 ? QString::number(count) : QString();
}

// The six counts of a row or of the totals right-aligned in their cells.
void DrawCounts(TplPrev &prev, int y, const TDayCounts &c)
{
    // The order matches the header's (1) to (4) and the two formula columns.
    const int counts[] = {c.KDAY, c.NODAY, c.JRIYU1, c.JSANTEI, c.restraintDays(), c.restraintDaysNet()};
    for (int i = 0; i < 6; ++i) {
        // Column i starts at 1530 + 220 i and uses 210 of its 220 units, which keeps a
        // right-aligned number off the divider. For example, i = 5 covers 2630 to 2840, inside the
        // 2850 edge.
        const int left = 1530 + 220 * i;
        prev.TextRectRC(left, left + 210, y, y + RowHeight, CountText(counts[i]));
    }
}

} // namespace

TFrmOutKKSyukei::TFrmOutKKSyukei(QWidget *parent) : TFrmOBase(parent), ui(new Ui::TFrmOutKKSyukei)
{
    ui->setupUi(clientArea());
    slblTitle()->setText(QStringLiteral("指定期間身体拘束集計出力"));
    addBottomButton(ui->bbtnCsv);
    addBottomButton(ui->bbtnPrint);
    connect(ui->bbtnCsv, &QPushButton::clicked, this, &TFrmOutKKSyukei::bbtnCsvClick);
    connect(ui->bbtnPrint, &QPushButton::clicked, this, &TFrmOutKKSyukei::bbtnPrintClick);

    // Both are children of the window; PrintList needs both.
    plSetPrinter1 = new TplSetPrinter(this);
    plSetPrinter1->setObjectName(QStringLiteral("plSetPrinter1"));
    plPrev1 = new TplPrev(this);
    plPrev1->setObjectName(QStringLiteral("plPrev1"));
    ReportFrame::InitPreview(*plPrev1);

    // The save dialog proposes this name and asks before replacing an existing file.
    svdCsv.FileName = QStringLiteral("指定期間身体拘束集計CSV.csv");
    svdCsv.Filter = QStringLiteral("指定期間身体拘束集計CSV (*.csv)|*.csv");
    svdCsv.OverwritePrompt = true;
    setFixedSize(sizeHint()); // dialog border
}

TFrmOutKKSyukei::~TFrmOutKKSyukei() = default;

void TFrmOutKKSyukei::FormShow()
{
    InitForm();
}

void TFrmOutKKSyukei::InitForm()
{
    // The previous calendar month.
    const QDate today = Clock::current().today();
    // Example: today 2024-03-15 gives thisMonth 2024-03-01, so To becomes 2024-02-29 and From
    // 2024-02-01.
    const QDate thisMonth = today.addDays(1 - today.day());
    ui->dtpTo->setDate(thisMonth.addDays(-1));
    ui->dtpFr->setDate(thisMonth.addMonths(-1));

    ui->dtpFr->setFocus();
}

bool TFrmOutKKSyukei::CheckPeriod()
{
    // Equal dates pass, giving a one-day period. Only a start after the end is refused, and focus
    // goes back to the start picker.
    if (ui->dtpFr->date() > ui->dtpTo->date()) {
        Dialogs::warning(this, AppTitle, QStringLiteral("開始日＞終了日になっています。"));
        ui->dtpFr->setFocus();
        return false;
    }
    return true;
}

void TFrmOutKKSyukei::bbtnPrintClick()
{
    if (!CheckPeriod())
        return;
    // The cases are reloaded on every click, so the print and the CSV reflect the database at the
    // moment of the click.
    ReportFrame::RunReportAction(
        this,
        [this] {
            LoadCases();
            return aryData.size();
        },
        QStringLiteral("該当データはありませんでした。"), [this] { PrintList(); });
}

void TFrmOutKKSyukei::bbtnCsvClick()
{
    if (!CheckPeriod())
        return;
    ReportFrame::RunReportAction(
        this,
        [this] {
            LoadCases();
            return aryData.size();
        },
        QStringLiteral("該当データはありませんでした。"), [this] { OutputCsv(); });
}

void TFrmOutKKSyukei::LoadCases()
{
    aryData.clear();
    for (const TTallyCase &c : ReadPeriodTally(db(), ui->dtpFr->date(), ui->dtpTo->date())) {
        TrecData rec;
        // The counts are copied into the TDayCounts base first; SetCaseFields then fills the
        // fields that identify the case.
        static_cast<TDayCounts &>(rec) = c.counts;
        SetCaseFields(rec, c, ReportFrame::NameCut(c.NAME));
        aryData << rec;
    }
}

void TFrmOutKKSyukei::PrintList()
{
    ReportFrame::SetupPrinter(*plSetPrinter1, *plPrev1, poLandscape, Title);
    ReportFrame::RunDocument(*plPrev1, [this] { DrawPages(); });
}

void TFrmOutKKSyukei::DrawPages()
{
    TplPrev &prev = *plPrev1;
    TDayCounts totals;
    int page = 0;
    int y = 0;
    for (int i = 0; i < aryData.size(); ++i) {
        const TrecData &rec = aryData.at(i);
        // Only the first page carries the title and period above a header at 250; later pages
        // start their header at 130. Rows go 60 apart while y < 1960: 340 to 1900 is 27 rows on
        // the first page, and 220 to 1900 is 29 rows on later pages.
        if (i == 0) {
            prev.FontSize(14);
            prev.TextOutLT(140, 150, Title);
            prev.FontSize(12);
            prev.TextOutLT(140, 200,
                           QStringLiteral("指定期間：") + SlashDate(ui->dtpFr->date()) + u'～'
                               + SlashDate(ui->dtpTo->date()));
            y = 250;
            DrawHeader(y, page);
            y += HeaderHeight;
        } else if (y >= PageBottom) {
            prev.NewPage();
            y = 130;
            DrawHeader(y, page);
            y += HeaderHeight;
        }

        prev.FontSize(10);
        // The row's left edge, every column divider and its bottom line are drawn before its text.
        prev.Line(Left, Left, y, y + RowHeight);
        for (int x : ColumnRight)
            prev.Line(x, x, y, y + RowHeight);
        prev.Line(Left, Right, y + RowHeight, y + RowHeight);
        prev.TextRectRC(140, 255, y, y + RowHeight, QString::number(rec.KNO));
        prev.TextRectRC(260, 475, y, y + RowHeight, QString::number(rec.ID));
        // The name is left-aligned from 482, 2 units clear of the divider at 480.
        prev.TextRectLC(482, 870, y, y + RowHeight, rec.KNJNAME);
        prev.TextRectCC(870, 1090, y, y + RowHeight, SlashDate(rec.STRDATE));
        if (rec.ENDDATE)
            prev.TextRectCC(1090, 1310, y, y + RowHeight, SlashDate(*rec.ENDDATE));
        if (rec.ENDDTM)
            prev.TextRectCC(1310, 1530, y, y + RowHeight, SlashDate(rec.ENDDTM->date()));
        DrawCounts(prev, y, rec);

        // Only stored fields are summed. The two derived columns of the totals row come from
        // DrawCounts calling restraintDays and restraintDaysNet on these sums, not from adding up
        // each row's values.
        totals.KDAY += rec.KDAY;
        totals.NODAY += rec.NODAY;
        totals.JRIYU1 += rec.JRIYU1;
        totals.JSANTEI += rec.JSANTEI;
        totals.KDAY6 += rec.KDAY6;
        y += RowHeight;
    }

    // The totals follow the last row on its page.
    for (int x = 1530; x <= Right; x += 220)
        prev.Line(x, x, y, y + RowHeight);
    prev.Line(1530, Right, y + RowHeight, y + RowHeight);
    prev.TextRectRC(1310, 1500, y, y + RowHeight, QStringLiteral("合計"));
    DrawCounts(prev, y, totals);
}

void TFrmOutKKSyukei::DrawHeader(int y, int &page)
{
    TplPrev &prev = *plPrev1;
    const int bottom = y + HeaderHeight;
    const int middle = y + HeaderHeight / 2;
    prev.LineWidth(1);
    prev.BrushColor(Silver);
    prev.Rectangle(Left, Right, y, bottom);
    // The Right edge is skipped because the rectangle's border already draws it.
    for (int x : ColumnRight) {
        if (x != Right)
            prev.Line(x, x, y, bottom);
    }

    static const QString Captions[] = {
        QStringLiteral("管理№"),      QStringLiteral("患者番号"),   QStringLiteral("患者氏名"),
        QStringLiteral("拘束開始日"), QStringLiteral("終了予定日"), QStringLiteral("終了日"),
        QStringLiteral("拘束対象数"), QStringLiteral("拘束なし数"), QStringLiteral("アイウ該当数"),
        QStringLiteral("除外算定数"), QStringLiteral("拘束日数"),   QStringLiteral("拘束日数"),
    };
    prev.FontSize(10);
    int left = Left;
    for (int i = 0; i < 12; ++i) {
        // Captions fill the top half of the band, and numbers or formulas fill the bottom half.
        // The two identical 拘束日数 captions are told apart only by the formulas below them.
        prev.TextRectCC(left, ColumnRight[i], y, middle, Captions[i]);
        left = ColumnRight[i];
    }
    prev.FontSize(9);
    static const QString Numbers[] = {QStringLiteral("(1)"), QStringLiteral("(2)"), QStringLiteral("(3)"),
                                      QStringLiteral("(4)")};
    for (int i = 0; i < 4; ++i)
        prev.TextRectCC(1530 + 220 * i, 1750 + 220 * i, middle, bottom, Numbers[i]);
    prev.FontSize(8);
    prev.TextRectCC(2410, 2630, middle, bottom, QStringLiteral("(1)-((2)+(3))"));
    prev.TextRectJust(2630, 2850, middle, bottom, QStringLiteral("(1)-((2)+(3))(4)除外"));

    ++page;
    prev.FontSize(10);
    // The page number is right-aligned at the band's right edge, just above its top: at 248 on the
    // first page and 128 on later ones.
    prev.TextOutRB(Right, y - 2, QString::number(page) + QStringLiteral(" 頁"));
}

void TFrmOutKKSyukei::OutputCsv()
{
    // The lines are the period heading, the caption row and then one line per case. The name is
    // quoted, numbers and dates are not, a missing end date is an empty field, and zero counts are
    // written as 0.
    ReportFrame::WriteCsv(this, svdCsv, ReportFrame::ChooseFile::AfterLines, [this](QStringList &lines) {
        const QString longDate = QStringLiteral("yyyy年M月d日");
        lines << ui->dtpFr->date().toString(longDate) + u'～' + ui->dtpTo->date().toString(longDate)
                + QStringLiteral("　身体拘束集計");
        lines << QStringLiteral(
            "\"管理番号\",\"患者番号\",\"患者氏名\",\"拘束開始日\",\"拘束終了予定日\",\"拘束終了日\","
            "\"(1)拘束対象日数\",\"(2)拘束なし数\",\"(3)アイウ該当数\",\"(4)除外対象入院料算定日数\","
            "\"(1)-((2)+(3))拘束日数\",\"(1)-((2)+(3)+(4))拘束日数\"");
        for (const TrecData &rec : std::as_const(aryData)) {
            const QStringList fields{
                QString::number(rec.KNO),
                QString::number(rec.ID),
                ReportFrame::CsvQuoted(rec.KNJNAME),
                SlashDate(rec.STRDATE),
                rec.ENDDATE ? SlashDate(*rec.ENDDATE) : QString(),
                rec.ENDDTM ? SlashDate(rec.ENDDTM->date()) : QString(),
                QString::number(rec.KDAY),
                QString::number(rec.NODAY),
                QString::number(rec.JRIYU1),
                QString::number(rec.JSANTEI),
                QString::number(rec.restraintDays()),
                QString::number(rec.restraintDaysNet()),
            };
            lines << fields.join(u',');
        }
    });
}

void ShowPeriodTally(QWidget *owner)
{
    // The window lives on the stack and is destroyed when the modal run returns.
    TFrmOutKKSyukei window(owner);
    window.exec();
}
