/*
 * Lists the patients under physical restraint on a chosen day, printed on portrait pages or
 * written as CSV. Both buttons go through ReportFrame::RunReportAction with LoadCases, a no-data
 * text and the output step. LoadCases stores the rows in aryData and the day in FDTE; PrintList
 * and OutputCsv read only those, so they show what the last load stored. ShowDayCases creates the
 * dialog, runs it modally and deletes it.
 */
#include "reports/FrmOutDayRestU.h"
#include "ui_FrmOutDayRestU.h"

#include "components/controls/ShadoLbl.h"
#include "components/print/plPrev.h"
#include "components/print/plSetPrinter.h"
#include "platform/core/Clock.h"
#include "platform/widgets/UiHelpers.h"
#include "session/CommonU.h"
#include "session/Session.h"
#include "ui/FrmDspMsgU.h"
#include "ui/ReportFrame.h"

#include <QButtonGroup>

// Set only while ShowDayCases runs the dialog; null otherwise.
TFrmOutDayRest *FrmOutDayRest = nullptr;

namespace {

const QString Title = QStringLiteral("指定日付身体拘束患者一覧");

// Items of the two radio groups.
enum { RecordAll = 0, RecordPresent = 1, RecordAbsent = 2 };
// The ids the constructor gives the radio buttons, which checkedId() returns.
enum { KbnReview = 0, KbnProgress = 1 };

// Page layout in 0.1 mm.
constexpr int kLeft = 150, kRight = 1980;
constexpr int kRowHeight = 60;
constexpr int kFirstTableTop = 250;
constexpr int kNextTableTop = 190;
// Before a row is drawn, a top past this starts a new page.
constexpr int kLastRowTop = 2700;
// The header band's inner borders only, since its rectangle draws the outer edges; kRowLines add
// 150 and 1980 because a row draws every border as a line.
constexpr int kHeaderLines[] = {280, 490, 850, 1060, 1270, 1480, 1630, 1830};
constexpr int kRowLines[] = {150, 280, 490, 850, 1060, 1270, 1480, 1630, 1830, 1980};

// A date column that stays empty for no date.
QString OptionalDate(const std::optional<QDate> &date)
{
    return date ? SlashDate(*date) : QString();
}

} // namespace

TFrmOutDayRest::TFrmOutDayRest(QWidget *parent)
    : TFrmOBase(parent), ui(new Ui::TFrmOutDayRest), rgpRecord(new QButtonGroup(this)), rgpKbn(new QButtonGroup(this)),
      svdCsv(TFileDialog::Save)
{
    // The designer form fills the base window's client area, not the dialog itself.
    ui->setupUi(clientArea());
    slblTitle()->setText(Title);
    StyleTitleBand(ui->ShadowLabel1);
    rgpRecord->addButton(ui->rbRecord0, RecordAll);
    rgpRecord->addButton(ui->rbRecord1, RecordPresent);
    rgpRecord->addButton(ui->rbRecord2, RecordAbsent);
    // Defaults: every case, counted in progress records.
    ui->rbRecord0->setChecked(true);
    rgpKbn->addButton(ui->rbKbn0, KbnReview);
    rgpKbn->addButton(ui->rbKbn1, KbnProgress);
    ui->rbKbn1->setChecked(true);
    // Digits typed through an input method reach the date picker half-width.
    setInputMethodOff(ui->dtpDTE);
    addBottomButton(ui->bbtnCsv);
    addBottomButton(ui->bbtnPrint);
    // Width fixed at 425; the height is at least 364, or more if the laid-out content needs it.
    setFixedSize(425, qMax(364, sizeHint().height()));

    plSetPrinter1 = new TplSetPrinter(this);
    plSetPrinter1->setObjectName(QStringLiteral("plSetPrinter1"));
    plPrev1 = new TplPrev(this);
    plPrev1->setObjectName(QStringLiteral("plPrev1"));
    ReportFrame::InitPreview(*plPrev1);

    // The proposed name; the user may change it when the file is chosen.
    svdCsv.FileName = QStringLiteral("指定日付身体拘束患者一覧CSV.csv");
    svdCsv.Filter = QStringLiteral("指定日付身体拘束患者一覧CSV (*.csv)|*.csv");
    svdCsv.OverwritePrompt = true;

    connect(ui->bbtnPrint, &QPushButton::clicked, this, &TFrmOutDayRest::bbtnPrintClick);
    connect(ui->bbtnCsv, &QPushButton::clicked, this, &TFrmOutDayRest::bbtnCsvClick);
    connect(ui->bbtnAIU, &QPushButton::clicked, this, &TFrmOutDayRest::bbtnAIUClick);
}

TFrmOutDayRest::~TFrmOutDayRest() = default;

void TFrmOutDayRest::FormShow()
{
    InitForm();
}

void TFrmOutDayRest::InitForm()
{
    ui->dtpDTE->setDate(Clock::current().today());
}

void TFrmOutDayRest::bbtnPrintClick()
{
    // LoadCases' row count goes to RunReportAction together with the no-data text and the print
    // step.
    ReportFrame::RunReportAction(
        this, [this] { return LoadCases(); }, QStringLiteral("対象データはありません。"), [this] { PrintList(); });
}

void TFrmOutDayRest::bbtnCsvClick()
{
    ReportFrame::RunReportAction(
        this, [this] { return LoadCases(); }, QStringLiteral("対象データはありません。"), [this] { OutputCsv(); });
}

void TFrmOutDayRest::bbtnAIUClick()
{
    ShowAiuHelp(this);
}

qsizetype TFrmOutDayRest::LoadCases()
{
    // The guard's destructor restores the cursor even when the read throws.
    CursorGuard busy;
    TDayCaseFilter filter;
    filter.day = ui->dtpDTE->date();
    // The review or progress table counts the day's records. With RecordAll, withRecords stays at
    // TDayCaseFilter's default.
    filter.records = rgpKbn->checkedId() == KbnReview ? TRecordTable::Review : TRecordTable::Progress;
    if (rgpRecord->checkedId() == RecordPresent)
        filter.withRecords = TDayRecordFilter::WithRecords;
    else if (rgpRecord->checkedId() == RecordAbsent)
        filter.withRecords = TDayRecordFilter::WithoutRecords;
    filter.withoutExclusionDay = ui->cbJogai->isChecked();
    QVector<TDayCase> rows = DayCaseStore::ReadCases(db(), filter);
    for (TDayCase &row : rows) {
        // Names are cut here once, for both the print and the CSV.
        row.KNJNM = ReportFrame::NameCut(row.KNJNM);
        row.KNJKANA = ReportFrame::NameCut(row.KNJKANA);
    }
    // A failed load leaves the previous rows as they were.
    aryData = rows;
    // FDTE is stored with the rows, so the heading's date matches them even if the picker changes
    // later.
    FDTE = filter.day;
    return aryData.size();
}

void TFrmOutDayRest::DrawHeaderBand(int y)
{
    // Draws the grey title row at y: a filled rectangle across the table, the inner borders and a
    // centred title per column. 記録件数 is set in 9 point for its narrow column, then the size goes
    // back to 10.
    TplPrev &prev = *plPrev1;
    prev.LineWidth(1);
    prev.BrushColor(QColor(0xC0, 0xC0, 0xC0));
    prev.Rectangle(kLeft, kRight, y, y + kRowHeight);
    for (const int x : kHeaderLines)
        prev.Line(x, x, y, y + kRowHeight);
    const int bottom = y + kRowHeight;
    prev.TextRectCC(150, 280, y, bottom, QStringLiteral("管理No."));
    prev.TextRectCC(280, 490, y, bottom, QStringLiteral("患者番号"));
    prev.TextRectCC(490, 850, y, bottom, QStringLiteral("患者氏名"));
    prev.TextRectCC(850, 1060, y, bottom, QStringLiteral("拘束開始日"));
    prev.TextRectCC(1060, 1270, y, bottom, QStringLiteral("終了予定日"));
    prev.TextRectCC(1270, 1480, y, bottom, QStringLiteral("拘束終了日"));
    prev.FontSize(9);
    prev.TextRectCC(1480, 1630, y, bottom, QStringLiteral("記録件数"));
    prev.FontSize(10);
    prev.TextRectCC(1630, 1830, y, bottom, QStringLiteral("拘束対象外"));
    prev.TextRectCC(1830, 1980, y, bottom, QStringLiteral("算定"));
}

void TFrmOutDayRest::PrintList()
{
    ReportFrame::SetupPrinter(*plSetPrinter1, *plPrev1, poPortrait, Title);
    TplPrev &prev = *plPrev1;
    ReportFrame::RunDocument(prev, [&] {
        prev.FontSize(14);
        // The heading and the record kind are drawn once, on the first page only.
        prev.TextOutLB(150, 230,
                       FDTE.toString(QStringLiteral("yyyy年 M月 d日")) + QStringLiteral("　身体拘束患者一覧"));
        prev.FontSize(12);
        prev.TextOutRB(1980, 230,
                       rgpKbn->checkedId() == KbnReview ? QStringLiteral("［検討記録］")
                                                        : QStringLiteral("［経過記録］"));
        int y = kFirstTableTop;
        int page = 1;
        for (qsizetype i = 0; i < aryData.size(); ++i) {
            const TDayCase &rec = aryData.at(i);
            prev.FontSize(10);
            // The first row draws the header band first. Later, a row whose top has passed 2700
            // first starts a page whose table begins at 190. E.g. page 1's header is at 250 and
            // its rows start at 310, so 40 rows fit, the last at 2650. The 41st, at 2710, goes to
            // page 2, where 41 rows fit from 250.
            if (i == 0 || y > kLastRowTop) {
                if (y > kLastRowTop) {
                    prev.NewPage();
                    ++page;
                    y = kNextTableTop;
                }
                // The page number goes at the foot, drawn when a page's first row is reached; with
                // no rows the loop draws no table and no page number.
                prev.TextOutRT(1980, 2800, QString::number(page) + QStringLiteral(" 頁"));
                DrawHeaderBand(y);
                y += kRowHeight;
            }
            // Each row draws its own vertical borders and bottom line; its top line is the header
            // band's or the previous row's bottom.
            const int bottom = y + kRowHeight;
            for (const int x : kRowLines)
                prev.Line(x, x, y, bottom);
            prev.Line(kLeft, kRight, bottom, bottom);
            // Numbers are right-aligned 5 units inside the column border; the name starts 5 units
            // in.
            prev.TextRectRC(150, 275, y, bottom, QString::number(rec.KNO));
            prev.TextRectRC(280, 485, y, bottom, QString::number(rec.ID));
            prev.TextRectLC(495, 850, y, bottom, rec.KNJNM);
            prev.TextRectCC(850, 1060, y, bottom, SlashDate(rec.STRDATE));
            // A missing planned or actual end date leaves the cell blank.
            if (rec.ENDDATE)
                prev.TextRectCC(1060, 1270, y, bottom, SlashDate(*rec.ENDDATE));
            if (rec.ENDDTM)
                prev.TextRectCC(1270, 1480, y, bottom, SlashDate(rec.ENDDTM->date()));
            // A count of zero leaves the cell blank; other counts are set at 11 point, one size
            // up, then back to 10.
            if (rec.RECSU > 0) {
                prev.FontSize(11);
                prev.TextRectRC(1480, 1610, y, bottom, QString::number(rec.RECSU));
                prev.FontSize(10);
            }
            // Only JOGAI 1 and 2 have texts; any other value leaves the cell empty.
            if (rec.JOGAI == 1)
                prev.TextRectCC(1630, 1830, y, bottom, QStringLiteral("拘束なし"));
            else if (rec.JOGAI == 2)
                prev.TextRectCC(1630, 1830, y, bottom, QStringLiteral("アイウ該当"));
            // Only SANTEI 0 and 1 have texts; any other value prints a dash.
            QString feeDay = QStringLiteral("―");
            if (rec.SANTEI == 0)
                feeDay = QStringLiteral("対象");
            else if (rec.SANTEI == 1)
                feeDay = QStringLiteral("除外");
            prev.TextRectCC(1830, 1980, y, bottom, feeDay);
            y += kRowHeight;
        }
    });
}

void TFrmOutDayRest::OutputCsv()
{
    using ReportFrame::CsvQuoted;
    // The lambda fills the lines that WriteCsv is to write.
    ReportFrame::WriteCsv(this, svdCsv, ReportFrame::ChooseFile::AfterLines, [this](QStringList &lines) {
        // One heading line with the day, the quoted column titles, then one line per row.
        lines << FDTE.toString(QStringLiteral("yyyy年M月d日")) + QStringLiteral("　身体拘束患者一覧");
        lines << QStringLiteral(
            R"("管理番号","患者番号","患者氏名","患者カナ","拘束開始日","拘束終了予定日","拘束終了日","当日記録数","拘束対象外","除外対象入院料算定日")");
        for (const TDayCase &rec : std::as_const(aryData)) {
            QString reason;
            if (rec.JOGAI == 1)
                reason = QStringLiteral("当日拘束なし");
            else if (rec.JOGAI == 2)
                reason = QStringLiteral("アイウ該当");
            // Any SANTEI other than 0 or 1 gets this longer text in the CSV, where the print shows
            // a dash.
            QString feeDay = QStringLiteral("Eファイル未取込または入院料算定無");
            if (rec.SANTEI == 0)
                feeDay = QStringLiteral("算定日");
            else if (rec.SANTEI == 1)
                feeDay = QStringLiteral("除外算定");
            // Names and the two text columns go through CsvQuoted, while numbers and dates are
            // written bare. A missing date gives an empty field, e.g. a case with no planned end
            // date has nothing between the fifth and seventh commas.
            lines << QStringList{QString::number(rec.KNO),
                                 QString::number(rec.ID),
                                 CsvQuoted(rec.KNJNM),
                                 CsvQuoted(rec.KNJKANA),
                                 SlashDate(rec.STRDATE),
                                 OptionalDate(rec.ENDDATE),
                                 rec.ENDDTM ? SlashDate(rec.ENDDTM->date()) : QString(),
                                 QString::number(rec.RECSU),
                                 CsvQuoted(reason),
                                 CsvQuoted(feeDay)}
                         .join(u',');
        }
    });
}

void ShowDayCases(QWidget *owner)
{
    FrmOutDayRest = new TFrmOutDayRest(owner);
    // exec blocks until the dialog closes; the dialog is then deleted and the pointer cleared.
    FrmOutDayRest->exec();
    delete FrmOutDayRest;
    FrmOutDayRest = nullptr;
}
