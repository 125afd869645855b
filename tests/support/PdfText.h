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
// The word points into words: a temporary list would be gone before the word is read.
const PdfWord *findPdfWord(const QList<PdfWord> &words, const QString &text);
const PdfWord *findPdfWord(QList<PdfWord> &&words, const QString &text) = delete;
QString pdfFonts(const QString &pdf);

inline double mmToPt(double mm)
{
    return mm * 72.0 / 25.4;
}
