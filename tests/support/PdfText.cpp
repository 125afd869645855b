/*
 * Runs poppler's command-line tools on a PDF file and reads what they write to standard output:
 * pdfWords parses each word and its box out of the HTML that pdftotext -bbox prints, findPdfWord
 * searches that list, and pdfFonts returns the pdffonts table as text.
 */
#include "tests/support/PdfText.h"

#include <QProcess>
#include <QRegularExpression>

namespace {

QString run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    // If the tool cannot be started, nothing is read, so pdfWords returns an empty list and
    // pdfFonts an empty text.
    p.waitForFinished();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

QList<PdfWord> pdfWords(const QString &pdf)
{
    const QString html = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    static const QRegularExpression re(
        QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    QList<PdfWord> words;
    // Captures 1 to 4 are xMin, yMin, xMax and yMax, in the order the tag lists them, and capture
    // 5 is the text between the tags.
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        words << PdfWord{m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                         m.captured(4).toDouble()};
    }
    return words;
}

const PdfWord *findPdfWord(const QList<PdfWord> &words, const QString &text)
{
    for (const PdfWord &w : words)
        if (w.text == text)
            return &w;
    return nullptr;
}

QString pdfFonts(const QString &pdf)
{
    return run(QStringLiteral("pdffonts"), {pdf});
}
