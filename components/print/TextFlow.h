#pragma once

#include "components/print/TextUtils.h"

#include <QString>
#include <QStringList>

// Japanese line-breaking rules (kinsoku) and the flowing of a list of lines into rows.

// Characters that may not start a row, and characters that may not end one.
inline const QStringList NoLineStartChars{
    QStringLiteral(")"),      QStringLiteral("]"),  QStringLiteral("}"),  QStringLiteral("."),  QStringLiteral(","),
    QStringLiteral("\uFF63"), QStringLiteral("）"), QStringLiteral("］"), QStringLiteral("｝"), QStringLiteral("．"),
    QStringLiteral("，"),     QStringLiteral("」"), QStringLiteral("。"), QStringLiteral("、")};
inline const QStringList NoLineEndChars{QStringLiteral("("),      QStringLiteral("["),  QStringLiteral("{"),
                                        QStringLiteral("\uFF62"), QStringLiteral("（"), QStringLiteral("［"),
                                        QStringLiteral("｛"),     QStringLiteral("「")};

// Moves up to kinsokuCnt characters that may not end a row from the end of row to the start of
// next, in their order; returns how many moved. A row is never emptied: when every character
// of it would move, nothing does (the same text would otherwise come back row after row).
int CheckLineEndKinsoku(QString &row, QString &next, int kinsokuCnt);

// Pulls up to kinsokuCnt characters that may not start a row from the start of next onto the
// end of row; returns how many were pulled.
int CheckLineStartKinsoku(QString &row, QString &next, int kinsokuCnt);

// Spreads adj page units over the gaps between the first originalCount characters of a row
// (a surrogate pair is one character): each gap's advance grows by adj / gaps, the first
// |adj % gaps| by one unit more in adj's direction. Returns false, changing nothing, when
// those characters have no gap between them.
bool SpreadAdvances(const QString &row, TDXArray &dx, int originalCount, int adj);

// What flowing text needs of the page it is set on.
class FlowCanvas {
public:
    virtual ~FlowCanvas() = default;
    virtual const ReferenceMetrics &referenceMetrics() const = 0; // of the current font
    virtual int fontHeight() const = 0; // current font height, page units (negative: character height)
    virtual int resolution() const = 0; // device pixels per inch, horizontal
    virtual int textWidth(const QString &text) const = 0; // in the current font, page units
    // One row with its advances, top-left at (x, y), on a transparent background.
    virtual void drawRow(int x, int y, const QString &text, const TDXArray &dx) = 0;
};

// Flows the lines of sl into rows of height rowH from yt down to yb between xl and xr; what
// does not fit stays in sl (its first line holding the rest of a broken line). Returns the y
// at which the next row would start.
int FlowStringList(QStringList &sl, TFormatOptions options, int xl, int xr, int yt, int yb, int rowH, int kinsokuCnt,
                   FlowCanvas &canvas);
