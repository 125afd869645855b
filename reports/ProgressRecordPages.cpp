/*
 * Draws the progress-record report on a print preview. print goes through each case: heading draws
 * the case's header boxes, then block draws each record as a header row, two flowed text sections,
 * ticked item groups and a remarks box. A vertical position in 0.1 mm is passed along through
 * block, flowSection and groupBox. checkBreak, flow and continuePage move it to kPageTop on a new
 * page and increase m_page, which print sets back to 1 for each case. m_layout picks the normal or
 * space-saving sizes; in space-saving mode blank notes and remarks take less room or none.
 */
#include "reports/ProgressRecordPages.h"

#include "components/controls/JapaneseEra.h"
#include "components/print/plPrev.h"
#include "platform/core/TextTrim.h"
#include "session/CommonU.h"
#include "ui/ReportFrame.h"

namespace {

// print sets this brush colour, and printPageNumber sets it again after every new page, so later
// boxes keep it.
const QColor kGrey(0xC0, 0xC0, 0xC0);

// Page layout in 0.1 mm.
constexpr int kLeft = 120, kRight = 2020;
// Top of the case heading boxes, and where checkBreak and flow carry content after a page break.
constexpr int kPageTop = 150;
// Pitch of flowed text lines, not the same as m_layout.rowHeight, which sets box and band heights.
constexpr int kRowHeight = 40;

// Example: 9 gives " 9時", which heading appends after a start or end date.
QString hourText(int hour)
{
    return QStringLiteral(" ") + QString::number(hour) + QStringLiteral("時");
}

} // namespace

// prev and itemNames are kept as references, so both must outlive this object; the layout is held
// as a const copy.
ProgressRecordPages::ProgressRecordPages(TCustomplPrev &prev, const ProgressPageLayout &layout,
                                         const TItemNames &itemNames)
    : m_prev(prev), m_layout(layout), m_itemNames(itemNames)
{ }

void ProgressRecordPages::print(const QVector<TRecordReportCase> &cases,
                                const QVector<QVector<TProgressReportRecord>> &records)
{
    // cases and records are parallel: records.at(c) holds the records of cases.at(c), and each
    // case needs an entry.
    for (qsizetype c = 0; c < cases.size(); ++c) {
        if (c > 0)
            m_prev.NewPage();
        // Each case numbers its own pages from 1, since checkBreak and continuePage increase this
        // counter.
        m_page = 1;
        m_prev.LineWidth(1);
        m_prev.BrushColor(kGrey);
        heading(cases.at(c));
        m_prev.FontSize(10);
        // The first block starts below the heading, and each block returns the top of the next
        // one.
        int T = m_layout.firstBlock;
        for (const TProgressReportRecord &rec : records.at(c))
            T = block(rec, T);
    }
}

void ProgressRecordPages::printPageNumber()
{
    // Size 9 is used only for the number. Size 10 and the grey brush are set back because this
    // also runs in the middle of a block after a page break.
    m_prev.FontSize(9);
    m_prev.TextOutRB(kRight, 145, QString::number(m_page) + QStringLiteral(" 頁"));
    m_prev.FontSize(10);
    m_prev.BrushColor(kGrey);
}

void ProgressRecordPages::sideLines(int top, int bottom)
{
    // Left and right frame edges. Flowed sections and bands draw no box of their own, so these
    // close them.
    m_prev.Line(kLeft, kLeft, top, bottom);
    m_prev.Line(kRight, kRight, top, bottom);
}

// A part of a block that would start below limit starts on the next page.
void ProgressRecordPages::checkBreak(int &y, int limit)
{
    // A y equal to the limit still stays on this page. For example, with limit 2820, y 2820 draws
    // here and y 2821 moves.
    if (y <= limit)
        return;
    m_prev.NewPage();
    ++m_page;
    // A rule at the new page's top closes the frame above the continued part.
    m_prev.Line(kLeft, kRight, kPageTop, kPageTop);
    printPageNumber();
    y = kPageTop;
}

// Unlike checkBreak this draws no top rule, so a flow broken across pages stays open at the head
// of the next page.
void ProgressRecordPages::continuePage()
{
    m_prev.NewPage();
    ++m_page;
    printPageNumber();
}

// Flows the lines from top, going on at the head of further pages; top ends as the top of
// the section's last page part. Returns the flow's end. A flow that would start at or
// below the limit (under a heading just above it) starts on the next page.
int ProgressRecordPages::flow(QStringList lines, int &top)
{
    // A flow with lines that starts at or below flowLimit moves to the next page first, so it does
    // not place a heading's first line on the foot of the page.
    if (!lines.isEmpty() && top >= m_layout.flowLimit) {
        continuePage();
        top = kPageTop;
    }
    int bottom = top;
    while (!lines.isEmpty()) {
        // The loop depends on StringListOut removing the lines it printed: lines that remain mean
        // the page filled at flowLimit.
        bottom = m_prev.StringListOut(lines, {}, 125, 2015, top, m_layout.flowLimit, kRowHeight, 2);
        if (lines.isEmpty())
            break;
        // Side lines close this page's part before the break, because the caller draws lines only
        // for the last part.
        sideLines(top, bottom);
        continuePage();
        // top is reset as well, so the caller's side lines cover only the part on the last page.
        top = bottom = kPageTop;
    }
    return bottom;
}

// A flowed section; empty ones keep a fixed height. Returns its bottom.
int ProgressRecordPages::flowSection(const QStringList &lines, int top, int emptyHeight)
{
    int bottom;
    if (lines.isEmpty()) {
        // An empty section keeps a fixed height, so the band above it still frames a box to write
        // in.
        bottom = top + emptyHeight;
    } else {
        bottom = flow(lines, top);
        // The normal layout pads a filled section by 40 below its text; the space-saving layout
        // does not.
        if (!m_layout.eco)
            bottom += 40;
    }
    // top may have been moved by flow to the last page's kPageTop, so these lines frame only that
    // last part.
    sideLines(top, bottom);
    return bottom;
}

// One line of text in a box, at the largest size from 10 pt down to 6 pt that fits its
// width; at 5 pt, clipped, when none does.
void ProgressRecordPages::fitted(int x1, int x2, int y1, int y2, const QString &text)
{
    // The range is 10 down to 5; the caller's size is set back to 10 afterwards.
    ReportFrame::FitFontSize(m_prev, text, x2 - x1, 10, 5, 1);
    m_prev.TextRectLC(x1, x2, y1, y2, text);
    m_prev.FontSize(10);
}

void ProgressRecordPages::greyBand(int y, const QString &title, bool centred)
{
    // A band one layout row high, framed on all sides, with its title centred or indented 10 from
    // the left edge.
    m_prev.Rectangle(kLeft, kRight, y, y + m_layout.rowHeight);
    sideLines(y, y + m_layout.rowHeight);
    m_prev.Line(kLeft, kRight, y + m_layout.rowHeight, y + m_layout.rowHeight);
    if (centred)
        m_prev.TextRectCC(kLeft, kRight, y, y + m_layout.rowHeight, title);
    else
        m_prev.TextRectLC(130, kRight, y, y + m_layout.rowHeight, title);
}

QString ProgressRecordPages::itemLine(int group, const QVector<int> &items) const
{
    // Item n (0-based) with a value above 0 gives the name of item (n+1)*10 of the group. For
    // example, {0, 1, 1} in group 30 joins the names of items 20 and 30 with "/".
    QStringList names;
    for (int n = 0; n < items.size(); ++n)
        if (items.at(n) > 0)
            names << itemName(group, (n + 1) * 10);
    return names.join(u'/');
}

void ProgressRecordPages::groupBox(int &y, int group, const QString &title, const QVector<int> &items,
                                   const QString &note)
{
    checkBreak(y, m_layout.limit);
    // The normal layout always keeps a note row. The space-saving layout keeps one only when the
    // note has more than blanks.
    const bool noteLine = !m_layout.eco || !trimBlanks(note).isEmpty();
    const int h = noteLine ? 2 * m_layout.rowHeight : m_layout.rowHeight;
    // Only the title column 120 to 520 is drawn as a rectangle; the item text sits on the right of
    // it.
    m_prev.Rectangle(kLeft, 520, y, y + h);
    m_prev.TextRectLC(130, 520, y, y + m_layout.rowHeight, title);
    for (const int x : {kLeft, 520, kRight})
        m_prev.Line(x, x, y, y + h);
    m_prev.Line(kLeft, kRight, y + h, y + h);
    fitted(525, 2015, y, y + m_layout.rowHeight, itemLine(group, items));
    if (noteLine)
        fitted(525, 2015, y + m_layout.rowHeight, y + 2 * m_layout.rowHeight, note);
    // y moves past the box, so the next group or section starts straight under it.
    y += h;
}

void ProgressRecordPages::heading(const TRecordReportCase &base)
{
    // Row 1 runs from kPageTop to r1 and holds number, name, sex and age; row 2 runs from r1 to r2
    // and holds the period and the release time.
    const int r1 = m_layout.headRow1, r2 = m_layout.headRow2;
    m_prev.FontSize(12);
    m_prev.TextOutLB(kLeft, 145, QStringLiteral("身体拘束経過記録"));
    m_prev.Rectangle(120, 330, kPageTop, r1);
    m_prev.Rectangle(610, 740, kPageTop, r1);
    m_prev.Rectangle(1180, 1310, kPageTop, r1);
    m_prev.Rectangle(1450, 1590, kPageTop, r2);
    m_prev.Rectangle(120, 610, r1, r2);
    m_prev.RectLine(kLeft, kRight, kPageTop, r2);
    for (const int x : {330, 740, 1180, 1310})
        m_prev.Line(x, x, kPageTop, r1);
    for (const int x : {610, 1450, 1590})
        m_prev.Line(x, x, kPageTop, r2);
    m_prev.Line(kLeft, kRight, r1, r1);
    m_prev.FontSize(10);
    m_prev.TextRectCC(150, 330, kPageTop, r1, QStringLiteral("患者番号"));
    m_prev.TextRectCC(610, 740, kPageTop, r1, QStringLiteral("氏名"));
    m_prev.TextRectCC(1180, 1310, kPageTop, r1, QStringLiteral("性別"));
    m_prev.TextRectCC(1450, 1590, kPageTop, r1, QStringLiteral("年齢"));
    m_prev.TextRectCC(150, 610, r1, r2, QStringLiteral("拘束開始及び解除の予定"));
    m_prev.TextRectCC(1450, 1590, r1, r2, QStringLiteral("解除"));
    m_prev.TextRectRC(330, 600, kPageTop, r1, QString::number(base.ID));
    // A patient without a current row has nothing to tell but the number.
    if (base.KANJA) {
        m_prev.TextRectLC(745, 1180, kPageTop, r1, base.KNM);
        m_prev.TextRectCC(1310, 1450, kPageTop, r1, base.SEX == 0 ? QStringLiteral("男性") : QStringLiteral("女性"));
        // Age is reckoned at midnight of the restraint's start date, not at the print date.
        m_prev.TextRectRC(1590, 1690, kPageTop, r1,
                          QString::number(CalcAge(base.BIRTH, QDateTime(base.STRDATE, QTime(0, 0)))));
        m_prev.TextRectCC(1690, kRight, kPageTop, r1,
                          JapaneseEra::format(base.BIRTH.date(), QStringLiteral("(ge.m.d生)")));
    }

    // A STRTIME or ENDTIME of -1 means no hour, so the date is shown without one.
    QString period = base.STRDATE.toString(QStringLiteral("yyyy/M/d"));
    if (base.STRTIME > -1)
        period += hourText(base.STRTIME);
    if (base.ENDDATE) {
        period += QStringLiteral(" ～ ") + base.ENDDATE->toString(QStringLiteral("yyyy/M/d"));
        if (base.ENDTIME > -1)
            period += hourText(base.ENDTIME);
    } else if (m_layout.eco) {
        period += QStringLiteral(" ～ ");
    }
    m_prev.TextRectCC(610, 1450, r1, r2, period);
    // ENDDTM is the actual release, shown in its own cell next to 解除.
    if (base.ENDDTM)
        m_prev.TextRectCC(1590, kRight, r1, r2, base.ENDDTM->toString(QStringLiteral("yyyy/M/d hh:mm")));
    printPageNumber();
}

int ProgressRecordPages::block(const TProgressReportRecord &rec, int T)
{
    // Sets size 10 again in space-saving mode before drawing.
    if (m_layout.eco)
        m_prev.FontSize(10);
    // The whole header row moves to a new page when it would start below limit.
    checkBreak(T, m_layout.limit);
    // Header row and the grey band under it.
    m_prev.Rectangle(120, 330, T, T + m_layout.rowHeight);
    m_prev.Rectangle(900, 1080, T, T + m_layout.rowHeight);
    m_prev.Rectangle(1590, 1790, T, T + m_layout.rowHeight);
    m_prev.Rectangle(kLeft, kRight, T + m_layout.rowHeight, T + 2 * m_layout.rowHeight);
    m_prev.RectLine(kLeft, kRight, T, T + 2 * m_layout.rowHeight);
    for (const int x : {330, 900, 1080, 1590, 1790})
        m_prev.Line(x, x, T, T + m_layout.rowHeight);
    m_prev.Line(kLeft, kRight, T + m_layout.rowHeight, T + m_layout.rowHeight);
    m_prev.TextRectCC(120, 330, T, T + m_layout.rowHeight, QStringLiteral("記録日時"));
    m_prev.FontSize(11);
    m_prev.TextRectLC(335, 900, T, T + m_layout.rowHeight, rec.DTM.toString(QStringLiteral("yyyy年M月d日 hh:mm")));
    m_prev.FontSize(10);
    m_prev.TextRectCC(900, 1080, T, T + m_layout.rowHeight, QStringLiteral("記録者"));
    m_prev.TextRectLC(1085, 1590, T, T + m_layout.rowHeight, rec.RECTANTO);
    m_prev.TextRectCC(1590, 1790, T, T + m_layout.rowHeight, QStringLiteral("身体拘束"));
    // NODAY takes precedence: a record with both NODAY and JRIYU1 shows only 拘束なし.
    if (rec.NODAY == 1)
        m_prev.TextRectCC(1790, kRight, T, T + m_layout.rowHeight, QStringLiteral("拘束なし"));
    else if (rec.JRIYU1 == 1)
        m_prev.TextRectCC(1790, kRight, T, T + m_layout.rowHeight, QStringLiteral("ｱｲｳ該当"));

    // Height of an empty text section: 40 in space-saving mode, 80 in normal mode.
    const int emptyText = m_layout.eco ? 40 : 80;
    int H = T + m_layout.rowHeight;
    // The state band uses its own limit, stateLimit, rather than limit.
    checkBreak(H, m_layout.stateLimit);
    greyBand(H, QStringLiteral("心身の状況"), !m_layout.eco);
    // Text that is only blanks gives no lines, so flowSection uses the fixed empty height.
    const QStringList state = trimBlanks(rec.MBTEXT).isEmpty() ? QStringList() : ReportFrame::TextLines(rec.MBTEXT);
    int Y = flowSection(state, H + m_layout.rowHeight, emptyText);

    checkBreak(Y, m_layout.limit);
    greyBand(Y, QStringLiteral("経過記録"), !m_layout.eco);
    const QStringList progress =
        trimBlanks(rec.RECTEXT).isEmpty() ? QStringList() : ReportFrame::TextLines(rec.RECTEXT);
    Y = flowSection(progress, Y + m_layout.rowHeight, emptyText);
    // A bottom rule closes the progress section, because flowSection draws only side lines.
    m_prev.Line(kLeft, kRight, Y, Y);

    groupBox(Y, 10, QStringLiteral("患者の行動・症状"), rec.ITEM10, rec.ITEM10TEXT);

    checkBreak(Y, m_layout.limit);
    greyBand(Y, QStringLiteral("身体拘束の具体的な行為"), false);
    // Each ticked act goes on a line of its own and flows like the text sections.
    QStringList acts;
    for (int n = 0; n < rec.ITEM20.size(); ++n)
        if (rec.ITEM20.at(n) > 0)
            acts << itemName(20, (n + 1) * 10);
    // An empty act list is 120 high in normal mode, taller than an empty text section.
    Y = flowSection(acts, Y + m_layout.rowHeight, m_layout.eco ? 40 : 120);
    m_prev.Line(kLeft, kRight, Y, Y);

    groupBox(Y, 30, QStringLiteral("実施される身体拘束"), rec.ITEM30, rec.ITEM30TEXT);
    groupBox(Y, 40, QStringLiteral("使用センサー"), rec.ITEM40, rec.ITEM40TEXT);
    groupBox(Y, 50, QStringLiteral("拘束時間帯"), rec.ITEM50, rec.ITEM50TEXT);

    checkBreak(Y, m_layout.limit);
    const bool noRemark1 = trimBlanks(rec.ETCTEXT1).isEmpty();
    const bool noRemark2 = trimBlanks(rec.ETCTEXT2).isEmpty();
    // In space-saving mode with both remarks blank, the box is left out and only a 20 gap follows.
    if (m_layout.eco && noRemark1 && noRemark2)
        return Y + 20;
    // A second remarks row appears always in normal mode, and in space-saving mode only when
    // ETCTEXT2 has text.
    const bool secondLine = !m_layout.eco || !noRemark2;
    const int h = secondLine ? 2 * m_layout.rowHeight : m_layout.rowHeight;
    m_prev.Rectangle(120, 330, Y, Y + h);
    m_prev.TextRectLC(130, 330, Y, Y + m_layout.rowHeight, QStringLiteral("備考"));
    for (const int x : {kLeft, 330, kRight})
        m_prev.Line(x, x, Y, Y + h);
    m_prev.Line(kLeft, kRight, Y + h, Y + h);
    fitted(335, 2015, Y, Y + m_layout.rowHeight, rec.ETCTEXT1);
    if (secondLine)
        fitted(335, 2015, Y + m_layout.rowHeight, Y + 2 * m_layout.rowHeight, rec.ETCTEXT2);
    // In normal mode h is always 2*60, so Y+140 leaves the same 20 gap as Y+h+20 does in
    // space-saving mode.
    return m_layout.eco ? Y + h + 20 : Y + 140;
}
