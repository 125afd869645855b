#pragma once

#include "components/print/PageImage.h"
#include "components/print/PrinterObject.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TCustomplPrev;

// What one modal preview showed: the document's title, the printer settings in force, the
// sheet in 0.1 mm and every recorded page as its display list.
struct CapturedPreview {
    QString title;
    PrinterSettings printer;
    int paperWidth = 0;
    int paperHeight = 0;
    QList<std::shared_ptr<const PageImage>> pages;
};

// While it lives, every preview window that a print component opens is replaced by one that
// records the document and closes at once, so documents are checked as drawn pages.
class PreviewCapture {
public:
    PreviewCapture();
    ~PreviewCapture();
    PreviewCapture(const PreviewCapture &) = delete;
    PreviewCapture &operator=(const PreviewCapture &) = delete;

    const QList<CapturedPreview> &shown() const { return m_shown; }
    void clear() { m_shown.clear(); }
    // Runs while the preview is open (e.g. to print it).
    std::function<void(TCustomplPrev *prev)> onShow;

private:
    QList<CapturedPreview> m_shown;
    std::function<void()> m_restore;
};

// While it lives, the PDF output is the only printer and every preview that opens prints
// its document at once to pdfFile.
class PdfPrintCapture {
public:
    explicit PdfPrintCapture(const QString &pdfFile);
    ~PdfPrintCapture();
    PdfPrintCapture(const PdfPrintCapture &) = delete;
    PdfPrintCapture &operator=(const PdfPrintCapture &) = delete;

private:
    PreviewCapture m_capture;
};

// The texts of a page in drawing order, and the first text item equal to text (nullptr: none).
QStringList pageTexts(const PageImage &page);
const PageItem *findText(const PageImage &page, const QString &text);
// The text items of a page whose cell starts at or below top and above bottom, in drawing order.
QList<const PageItem *> textsBetween(const PageImage &page, double top, double bottom);
// The straight lines of a page (polylines of two points) as (x1, y1, x2, y2).
QList<QLineF> pageLines(const PageImage &page);
