/*
 * Draws the review-record report on a print preview. Each case gets a first-page heading with the
 * column captions and then one row per record. The date column holds up to five marks on fixed
 * lines. The three text columns are flowed side by side by StringListOut; when any of them passes
 * kPageFoot, the row goes on at kContinuationTop of a new page. T is the running top of the next
 * row, and page counts the case's pages from 1.
 */
#include "reports/ReviewRecordPages.h"

#include "components/print/plPrev.h"
#include "ui/ReportFrame.h"

namespace {

// Page layout in 0.1 mm.
constexpr int kLeft = 120, kRight = 1980;
// x positions of the five vertical rules, which bound the date column, the review column, the
// participants column and the recorder column.
constexpr int kColumnLines[] = {120, 320, 1340, 1740, 1980};
// Text stops at this depth; a record whose row would start below it begins on the next page.
constexpr int kPageFoot = 2700;
constexpr int kContinuationTop = 200;
constexpr int kRowHeight = 40;
// 200 holds five 40-high marks (date, time, 拘束なし, ｱｲｳ該当, 除外算定), so a short row still fits its date
// column.
constexpr int kMinRowHeight = 200;

void printPageNumber(TCustomplPrev &prev, int page)
{
    prev.TextOutRB(kRight, 195, QString::number(page) + QStringLiteral(" 頁"));
}

} // namespace

void PrintReviewRecordPages(TCustomplPrev &prev, const QVector<TRecordReportCase> &cases,
                            const QVector<QVector<TReviewReportRecord>> &records)
{
    // Draws all five vertical rules between top and bottom, for the header and for each row or
    // part of a row.
    const auto columnLines = [&prev](int top, int bottom) {
        for (const int x : kColumnLines)
            prev.Line(x, x, top, bottom);
    };
    for (qsizetype c = 0; c < cases.size(); ++c) {
        if (c > 0)
            prev.NewPage();
        int page = 1;
        prev.LineWidth(1);

        // First-page heading of the case.
        prev.RectLine(kLeft, kRight, 200, 420);
        prev.RectLine(300, 1800, 250, 320);
        prev.FontSize(9);
        prev.TextOutLB(kLeft, 195, QStringLiteral("管理№：") + QString::number(cases.at(c).KNO));
        prev.FontSize(16);
        prev.TextRectCC(300, 1800, 250, 320, QStringLiteral("緊急やむを得ない身体拘束に関する経過観察・再検討記録"));
        prev.FontSize(14);
        prev.TextOutRB(1900, 400, cases.at(c).KNM + QStringLiteral(" 様"));
        prev.FontSize(12);
        prev.TextRectCC(120, 320, 420, 500, QStringLiteral("日時"));
        prev.TextRectCC(320, 1340, 420, 500, QStringLiteral("日々の心身の状態等の観察・再検討結果"));
        const QString participants = QStringLiteral("カンファレンス参加者");
        // Shrinks the participants caption to fit the 400-wide column, down to 6 at most; size 12
        // is set again after it.
        ReportFrame::FitFontSize(prev, participants, 1740 - 1340, 12, 6);
        prev.TextRectCC(1340, 1740, 420, 500, participants);
        prev.FontSize(12);
        prev.TextRectCC(1740, 1980, 420, 500, QStringLiteral("記録者"));
        columnLines(420, 500);
        prev.Line(kLeft, kRight, 500, 500);
        printPageNumber(prev, page);

        prev.FontSize(10);
        int T = 500;
        for (const TReviewReportRecord &rec : records.at(c)) {
            // The page check comes only before a record, so a row's start may be at most
            // kPageFoot.
            if (T > kPageFoot) {
                prev.NewPage();
                ++page;
                prev.Line(kLeft, kRight, kContinuationTop, kContinuationTop);
                printPageNumber(prev, page);
                T = kContinuationTop;
            }
            // The date column; each mark keeps its line when those above it are absent.
            prev.TextRectLT(130, 320, T, T + 40, rec.DTM.toString(QStringLiteral("yyyy/M/d")));
            const QString time = rec.DTM.toString(QStringLiteral("hh:mm"));
            // A midnight time is treated as no time, and its line stays blank.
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
            // All three columns start at the same T. B takes the lowest of their bottoms, so the
            // rules reach the longest column.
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
                printPageNumber(prev, page);
                // The next part of the row starts at the top of the continuation page; B is reset
                // too, in case all columns end on it.
                T = B = kContinuationTop;
            }
            // Example: a row with one text line ends at T+40 and is extended to T+200.
            if (B - T < kMinRowHeight)
                B = T + kMinRowHeight;
            columnLines(T, B);
            prev.Line(kLeft, kRight, B, B);
            // The next row starts on this row's bottom rule.
            T = B;
        }
    }
}
