#pragma once

#include <QList>
#include <QString>

// What poppler's tools read from a PDF file: words with their boxes in points (pdftotext
// -bbox) and the font table (pdffonts).
struct PdfWord {
    QString text;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

QList<PdfWord> pdfWords(const QString &pdf);
const PdfWord *findPdfWord(const QList<PdfWord> &words, const QString &text);
QString pdfFonts(const QString &pdf);

inline double mmToPt(double mm)
{
    return mm * 72.0 / 25.4;
}
