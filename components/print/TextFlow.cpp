/*
 * Flows lines of text into rows. FormatTextLine cuts each line to the width, and the kinsoku
 * checks move forbidden characters between a row and the rest of its line. SpreadAdvances then
 * spreads the width this frees or takes over the row's gaps. FlowStringList drives this through a
 * FlowCanvas and removes what it draws from sl, so a later call continues where it stopped.
 */
#include "components/print/TextFlow.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Every table entry is one UTF-16 unit, so a character is looked up as a one-unit string.
bool inTable(const QStringList &table, QChar c)
{
    return table.contains(QString(c));
}

} // namespace

int CheckLineEndKinsoku(QString &row, QString &next, int kinsokuCnt)
{
    int moved = 0;
    while (moved < kinsokuCnt && moved < row.size() && inTable(NoLineEndChars, row[row.size() - 1 - moved]))
        ++moved;
    if (moved == 0 || moved == row.size())
        return 0;
    next.prepend(row.right(moved));
    row.chop(moved);
    return moved;
}

int CheckLineStartKinsoku(QString &row, QString &next, int kinsokuCnt)
{
    int pulled = 0;
    // Unlike the row end, this may take all of next; the line then ends with this row.
    while (pulled < kinsokuCnt && pulled < next.size() && inTable(NoLineStartChars, next[pulled]))
        ++pulled;
    row += next.left(pulled);
    next.remove(0, pulled);
    return pulled;
}

bool SpreadAdvances(const QString &row, TDXArray &dx, int originalCount, int adj)
{
    // The advance of a character (of a pair: of its first half) carries the gap after it.
    QVector<int> gaps;
    for (int j = 0; j < originalCount;) {
        const int len = startsSurrogatePair(row, j) ? 2 : 1;
        if (j + len < originalCount)
            gaps << j;
        j += len;
    }
    if (gaps.isEmpty())
        return false;
    const int n = int(gaps.size());
    // Division truncates toward zero: adj -7 over 3 gaps gives q -2 and r 1, so the gaps change by
    // -3, -2, -2.
    const int q = adj / n;
    const int r = std::abs(adj % n);
    const int step = adj > 0 ? 1 : -1;
    for (int k = 0; k < n; ++k)
        dx[gaps[k]] += q + (k < r ? step : 0);
    return true;
}

int FlowStringList(QStringList &sl, TFormatOptions options, int xl, int xr, int yt, int yb, int rowH, int kinsokuCnt,
                   FlowCanvas &canvas)
{
    if (sl.isEmpty())
        return yt;
    const int available = std::abs(yb - yt);
    const int resolution = canvas.resolution();
    // FormatTextLine works in twips: at 600 pixels per inch a 3000-pixel width is 7200 twips.
    const double height = canvas.fontHeight() * 1440.0 / resolution;
    const double width = std::abs(xr - xl) * 1440.0 / resolution;
    int rows = 0;

    for (qsizetype lines = sl.size(); lines > 0; --lines) {
        QString cur = sl.first();
        if (cur.isEmpty()) {
            // A row is placed while its top offset stays within yb - yt; past that, this empty
            // line stays first in sl.
            if (rows * rowH > available)
                return yt + rows * rowH;
            ++rows;
            sl.removeFirst();
            continue;
        }
        while (!cur.isEmpty()) {
            if (rows * rowH > available) {
                // The line keeps only its undrawn part, so the next call resumes there.
                sl.first() = cur;
                return yt + rows * rowH;
            }
            int startX = 0;
            int count = 0;
            TDXArray dx;
            QString next;
            FormatTextLine(cur, canvas.referenceMetrics(), resolution, height, width, options, startX, count, dx, next);
            QString row = cur.left(count);

            int adj = 0;
            int pulled = 0;
            if (kinsokuCnt > 0) {
                const int moved = CheckLineEndKinsoku(row, next, kinsokuCnt);
                if (moved > 0) {
                    dx.resize(row.size());
                    adj = canvas.textWidth(next.left(moved)); // the room they free
                } else {
                    pulled = CheckLineStartKinsoku(row, next, kinsokuCnt);
                    if (pulled > 0) {
                        const int pulledWidth = canvas.textWidth(row.right(pulled));
                        // Pulled characters share their width, the last taking the remainder: 25
                        // units over 2 give 12 and 13.
                        const int each = pulledWidth / pulled;
                        for (int k = 1; k < pulled; ++k)
                            dx << each;
                        dx << pulledWidth - each * (pulled - 1);
                        adj = -pulledWidth; // the room they need
                    }
                }
            }
            // The row keeps its right edge; a row with no gap to spread over is drawn as it is.
            if (row.size() > 1 && adj != 0)
                SpreadAdvances(row, dx, int(row.size()) - pulled, adj);

            canvas.drawRow(xl + startX, yt + rows * rowH, row, dx);
            ++rows;
            cur = next;
        }
        sl.removeFirst();
    }
    return yt + rows * rowH;
}
