/*
 * Prints the monthly restraint calendar for the month chosen in the entry. A print first fixes
 * FMonthStart from the entry. LoadCases then refills aryData with one record per case that
 * overlaps that month, and PrintList sets up a landscape job that runs DrawPages. DrawPages writes
 * the heading and legend once, then puts a header band at the top of each page and one line per
 * case below it. DrawHeader and DrawCase share one column grid through ColumnRight and CellLeft,
 * so a change to either must be made in both.
 */
#include "reports/FrmOutKKMonthU.h"
#include "ui_FrmOutKKMonthU.h"

#include "components/controls/ShadoLbl.h"
#include "components/print/plPrev.h"
#include "components/print/plSetPrinter.h"
#include "platform/core/Clock.h"
#include "session/CommonU.h"
#include "session/Session.h"
#include "ui/ReportFrame.h"

namespace {

const QString Title = QStringLiteral("月間身体拘束一覧");
const QColor Silver(0xC0, 0xC0, 0xC0);

const int Left = 100;
const int DaysLeft = 1050; // day d takes 1050 + 50 (d - 1) to 1050 + 50 d, the six sums follow
const int CellWidth = 50;
const int LineHeight = 50;
const int PageBottom = 1960; // a case whose line would start here goes to the next page
// Right edges of the columns before the days: case number, patient number, name, start,
// planned end, actual end.
const int ColumnRight[] = {180, 330, 570, 730, 890, 1050};

// Takes today's date from the application clock and moves it to day 1, so InitForm and btnNowClick
// both land on the current month.
QDate FirstOfThisMonth()
{
    const QDate today = Clock::current().today();
    return QDate(today.year(), today.month(), 1);
}

int CellLeft(int column) // column 1 is day 1; the sums follow the month's last day
{
    // For a 30-day month, day 30 spans 2500 to 2550 and the six sums take columns 31 to 36 (2550
    // to 2850). CellLeft(37) = 2850 is the right edge of the grid.
    return DaysLeft + CellWidth * (column - 1);
}

} // namespace

TFrmOutKKMonth::TFrmOutKKMonth(QWidget *parent) : TFrmOBase(parent), ui(new Ui::TFrmOutKKMonth)
{
    ui->setupUi(clientArea());
    slblTitle()->setText(Title);
    addBottomButton(ui->bbtnPrint);
    connect(ui->btnBef, &QPushButton::clicked, this, &TFrmOutKKMonth::btnBefClick);
    connect(ui->btnNow, &QPushButton::clicked, this, &TFrmOutKKMonth::btnNowClick);
    connect(ui->btnAft, &QPushButton::clicked, this, &TFrmOutKKMonth::btnAftClick);
    connect(ui->bbtnPrint, &QPushButton::clicked, this, &TFrmOutKKMonth::bbtnPrintClick);
    // The width is fixed at 429; the height follows the layout's hint.
    setFixedSize(429, sizeHint().height()); // dialog border

    // Both are children of the window, so Qt deletes them with it; PrintList needs both.
    plSetPrinter1 = new TplSetPrinter(this);
    plSetPrinter1->setObjectName(QStringLiteral("plSetPrinter1"));
    plPrev1 = new TplPrev(this);
    plPrev1->setObjectName(QStringLiteral("plPrev1"));
    ReportFrame::InitPreview(*plPrev1);
}

TFrmOutKKMonth::~TFrmOutKKMonth() = default;

void TFrmOutKKMonth::FormShow()
{
    InitForm();
}

void TFrmOutKKMonth::InitForm()
{
    // Every time the window is shown, the entry starts again on day 1 of the current month.
    ui->pdeMonth->setDate(FirstOfThisMonth());
    ui->pdeMonth->setFocus();
}

// Any month may be printed; the entry shows what is wrong with a month typed badly.
bool TFrmOutKKMonth::CheckInput()
{
    const std::optional<QDate> entry = ui->pdeMonth->date();
    if (!entry)
        return false;
    // Any day typed in is moved to day 1, so LoadCases always works on a full calendar month. An
    // entry without a date returns false, and the print stops.
    FMonthStart = QDate(entry->year(), entry->month(), 1);
    return true;
}

void TFrmOutKKMonth::ShiftMonth(int months)
{
    // Shifts by whole months from the entry's current value. When the entry holds no valid value,
    // nothing changes.
    if (const std::optional<QDateTime> month = ui->pdeMonth->dateTime())
        ui->pdeMonth->setDateTime(month->addMonths(months));
}

void TFrmOutKKMonth::btnBefClick()
{
    ShiftMonth(-1);
}

void TFrmOutKKMonth::btnNowClick()
{
    ui->pdeMonth->setDate(FirstOfThisMonth());
}

void TFrmOutKKMonth::btnAftClick()
{
    ShiftMonth(1);
}

void TFrmOutKKMonth::bbtnPrintClick()
{
    if (!CheckInput())
        return;
    // Each click reloads aryData, and its size goes to RunReportAction together with the no-data
    // message and the print step.
    ReportFrame::RunReportAction(
        this,
        [this] {
            LoadCases();
            return aryData.size();
        },
        QStringLiteral("該当データはありませんでした。"), [this] { PrintList(); });
}

void TFrmOutKKMonth::LoadCases()
{
    // Example: FMonthStart 2024-02-01 plus one month is 2024-03-01; minus one day gives
    // 2024-02-29. Month lengths and leap years need no special case.
    const QDate monthEnd = FMonthStart.addMonths(1).addDays(-1);
    aryData.clear();
    // The day marks for the whole month are read once, before the case loop, and each case and day
    // is then looked up in them.
    const TDayMarks marks = ReadDayMarks(db(), FMonthStart, monthEnd);
    for (const TStatsCase &c : ReadOverlappingCases(db(), FMonthStart, monthEnd)) {
        TrecData rec;
        SetCaseFields(rec, c, ReportFrame::NameCut(c.NAME));
        const TCountRange range = CountingRange(rec.STRDATE, rec.ENDDATE, rec.ENDDTM, FMonthStart, monthEnd);
        for (int d = 1; d <= FMonthStart.daysInMonth(); ++d) {
            const QDate day = FMonthStart.addDays(d - 1);
            // Days outside the counting range keep 0 in every array and add nothing to SUM.
            if (!range.contains(day))
                continue;
            const int reason = marks.reason(rec.KNO, day);
            const int feeKind = marks.fee(rec.ID, day);
            // Reason 1 marks a no-restraint day and reason 2 an ア/イ/ウ day. Any other reason marks
            // neither, but the day still counts as in force. The fee kind is stored as it is,
            // while SUM counts only kind 1.
            rec.KDAY[d - 1] = 1;
            rec.NODAY[d - 1] = reason == 1 ? 1 : 0;
            rec.JRIYU1[d - 1] = reason == 2 ? 1 : 0;
            rec.JSANTEI[d - 1] = feeKind;
            rec.SUM.addDay(reason == 1, reason == 2, feeKind == 1);
        }
        // Cases keep the order in which ReadOverlappingCases returned them.
        aryData << rec;
    }
}

void TFrmOutKKMonth::PrintList()
{
    ReportFrame::SetupPrinter(*plSetPrinter1, *plPrev1, poLandscape, Title);
    ReportFrame::RunDocument(*plPrev1, [this] { DrawPages(); });
}

void TFrmOutKKMonth::DrawPages()
{
    TplPrev &prev = *plPrev1;
    prev.FontSize(14);
    // The month heading, the legend and the key to the six sums print only on the first page.
    prev.TextOutLB(100, 190, FMonthStart.toString(QStringLiteral("yyyy年M月")) + QStringLiteral(" 身体拘束一覧"));
    prev.FontSize(8);
    prev.TextOutLB(100, 220, QStringLiteral("【記号説明】"));
    prev.TextOutLB(
        260, 220,
        QStringLiteral("「無」拘束なし日　「ア」アイウ該当日　「〇」除外対象入院料算定日　※拘束対象期間：背景色灰色"));
    prev.TextOutLB(
        260, 250,
        QStringLiteral(
            "*1：拘束対象日数　*2：拘束なし日数　*3：アイウ該当日数　*4：除外対象入院料算定日数　*5：拘束日数[*1 - (*2 + *3)]　*6：拘束日数[*1 - (*2 + *3) *4除外]"));

    int page = 0;
    int y = 250;
    for (int i = 0; i < aryData.size(); ++i) {
        if (i == 0 || y >= PageBottom) {
            if (i > 0) {
                prev.NewPage();
                y = 150;
            }
            DrawHeader(y, page);
            y += LineHeight;
        }
        DrawCase(y, aryData.at(i));
        y += LineHeight;
    }
}

void TFrmOutKKMonth::DrawHeader(int y, int &page)
{
    TplPrev &prev = *plPrev1;
    const int days = FMonthStart.daysInMonth();
    // days + 7 is the column just past the sixth sum, so this is the grid's right edge.
    const int right = CellLeft(days + 7);
    const int bottom = y + LineHeight;
    prev.LineWidth(1);
    prev.BrushColor(Silver);
    // The whole band is filled grey first; the dividers and captions are then drawn over it.
    prev.Rectangle(Left, right, y, bottom);
    for (int x : ColumnRight)
        prev.Line(x, x, y, bottom);

    prev.FontSize(9);
    for (int column = 1; column <= days + 6; ++column) {
        const int x1 = CellLeft(column);
        // Days are captioned 1 to days, and the sum columns *1 to *6, matching the key printed on
        // the first page.
        const QString caption = column <= days ? QString::number(column) : u'*' + QString::number(column - days);
        prev.TextRectCC(x1, x1 + CellWidth, y, bottom, caption);
        prev.Line(x1 + CellWidth, x1 + CellWidth, y, bottom);
    }
    static const QString Captions[] = {QStringLiteral("管№"),      QStringLiteral("患者番号"),
                                       QStringLiteral("患者氏名"), QStringLiteral("拘束開始"),
                                       QStringLiteral("終了予定"), QStringLiteral("終了日")};
    int left = Left;
    for (int i = 0; i < 6; ++i) {
        prev.TextRectCC(left, ColumnRight[i], y, bottom, Captions[i]);
        left = ColumnRight[i];
    }

    // The counter goes up once per header band, so it numbers pages; the number always prints at
    // the same place at the top right.
    ++page;
    prev.FontSize(10);
    prev.TextOutRB(2850, 148, QString::number(page) + QStringLiteral(" 頁"));
}

void TFrmOutKKMonth::DrawCase(int y, const TrecData &rec)
{
    TplPrev &prev = *plPrev1;
    const int days = FMonthStart.daysInMonth();
    const int right = CellLeft(days + 7);
    const int bottom = y + LineHeight;

    // Cells first, so that no fill covers a line.
    prev.FontSize(9);
    for (int d = 1; d <= days; ++d) {
        const int x1 = CellLeft(d);
        if (rec.KDAY[d - 1] == 1) {
            prev.BrushColor(Silver);
            prev.FillRect(x1, x1 + CellWidth, y, bottom);
        }
        // The circle is only outlined, so the grey fill and any 無 or ア text in the cell stay
        // visible.
        if (rec.JSANTEI[d - 1] == 1) {
            prev.BrushStyle(Qt::NoBrush);
            prev.Circle(x1 + CellWidth / 2, y + LineHeight / 2, 49);
        }
        if (rec.NODAY[d - 1] == 1)
            prev.TextRectCC(x1, x1 + CellWidth, y, bottom, QStringLiteral("無"));
        if (rec.JRIYU1[d - 1] == 1)
            prev.TextRectCC(x1, x1 + CellWidth, y, bottom, QStringLiteral("ア"));
    }
    const int sums[] = {rec.SUM.KDAY,    rec.SUM.NODAY,           rec.SUM.JRIYU1,
                        rec.SUM.JSANTEI, rec.SUM.restraintDays(), rec.SUM.restraintDaysNet()};
    for (int k = 0; k < 6; ++k) {
        const int x1 = CellLeft(days + 1 + k);
        // The in-force count always prints, even when it is 0; the other five sums are left blank
        // when they are 0.
        if (k == 0 || sums[k] > 0)
            prev.TextRectCC(x1, x1 + CellWidth, y, bottom, QString::number(sums[k]));
    }

    prev.Line(Left, Left, y, bottom);
    for (int x : ColumnRight)
        prev.Line(x, x, y, bottom);
    for (int column = 1; column <= days + 6; ++column)
        prev.Line(CellLeft(column + 1), CellLeft(column + 1), y, bottom);
    prev.Line(Left, right, bottom, bottom);

    // The case number is right-aligned and ends 5 units short of the divider at 180.
    prev.TextRectRC(100, 175, y, bottom, QString::number(rec.KNO));
    // Number, name and dates take the largest size at which they fit their cells.
    const QString number = QString::number(rec.ID);
    ReportFrame::FitFontSize(prev, number, 145, 9, 6, 1);
    prev.TextRectRC(180, 325, y, bottom, number);
    ReportFrame::FitFontSize(prev, rec.KNJNAME, 235, 9, 6, 1);
    prev.TextRectLC(335, 570, y, bottom, rec.KNJNAME);
    const auto date = [&](int x1, int x2, const QDate &day) {
        const QString text = SlashDate(day);
        ReportFrame::FitFontSize(prev, text, x2 - x1, 8, 5, 0.5);
        prev.TextRectCC(x1, x2, y, bottom, text);
    };
    date(570, 730, rec.STRDATE);
    // A planned end or an actual end prints only when it is present; otherwise its cell stays
    // empty.
    if (rec.ENDDATE)
        date(730, 890, *rec.ENDDATE);
    if (rec.ENDDTM)
        date(890, 1050, rec.ENDDTM->date());
    prev.FontSize(8);
}

void ShowMonthCalendar(QWidget *owner)
{
    // The window lives on the stack and is destroyed as soon as the modal run returns.
    TFrmOutKKMonth window(owner);
    window.exec();
}
