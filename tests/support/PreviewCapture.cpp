/*
 * Swaps the print components' preview-window factory for one that makes a CapturingWindow. That
 * window's exec records the title, printer settings, paper size and each page's display list into
 * the PreviewCapture that owns it. It then runs onShow and closes the way the real window does.
 * PdfPrintCapture uses onShow to print each preview to a PDF file while the test printer queue
 * list is empty. The free helpers pick text items and two-point lines out of a PageImage.
 */
#include "tests/support/PreviewCapture.h"

#include "components/print/plPrev.h"

#include <QDialog>

namespace {

class CapturingWindow : public QDialog, public TplPrevWindow {
public:
    CapturingWindow(PreviewCapture *capture, std::function<void(const CapturedPreview &)> store)
        : m_capture(capture), m_store(std::move(store))
    {
        setObjectName(QStringLiteral("CapturingPreview"));
    }
    QWidget *widget() override { return this; }
    void setplPrev(TCustomplPrev *prev) override { m_prev = prev; }
    void DrawMetaImage() override { }
    void PrintBtnClick() override { }
    void CloseBtnClick() override { }
    void ShowImage(bool) override { }
    int exec() override
    {
        CapturedPreview shown;
        shown.title = m_prev->Title;
        shown.printer = PrinterObject::instance().settings();
        shown.paperWidth = m_prev->PaperWidth();
        shown.paperHeight = m_prev->PaperHeight();
        // Pages are numbered from 1 to PageCount; a page with no image, or with an image that
        // holds no items, is stored as nullptr.
        for (int page = 1; page <= m_prev->PageCount(); ++page) {
            const auto image = m_prev->GetMetaImage(page);
            // The shown image is the paper with the recorded page drawn on it last.
            shown.pages << (image && !image->items().isEmpty() ? image->items().last().page : nullptr);
        }
        m_store(shown);
        // onShow runs after the record is stored and while the component still has this window, so
        // it can print from here.
        if (m_capture->onShow)
            m_capture->onShow(m_prev);
        // Closing as the real preview window does: the component forgets its window.
        m_prev->FormClosed();
        deleteLater();
        return QDialog::Accepted;
    }

private:
    PreviewCapture *m_capture;
    std::function<void(const CapturedPreview &)> m_store;
    TCustomplPrev *m_prev = nullptr;
};

} // namespace

PreviewCapture::PreviewCapture()
{
    auto previous = TCustomplPrev::prevFormFactory();
    m_restore = [previous] { TCustomplPrev::prevFormFactory() = previous; };
    // The factory lambda captures this, so the PreviewCapture must outlive every preview opened
    // while it is installed; the destructor puts back the factory saved above.
    TCustomplPrev::prevFormFactory() = [this](TCustomplPrev *) -> TplPrevWindow * {
        return new CapturingWindow(this, [this](const CapturedPreview &shown) { m_shown << shown; });
    };
}

PreviewCapture::~PreviewCapture()
{
    m_restore();
}

PdfPrintCapture::PdfPrintCapture(const QString &pdfFile)
{
    // An empty queue list leaves the PDF output as the only printer; the destructor passes
    // std::nullopt in its place.
    PrinterObject::setQueuesForTesting(QStringList{});
    m_capture.onShow = [pdfFile](TCustomplPrev *prev) {
        PrinterObject::instance().setPdfOutputFile(pdfFile);
        prev->Print();
    };
}

PdfPrintCapture::~PdfPrintCapture()
{
    PrinterObject::setQueuesForTesting(std::nullopt);
}

QStringList pageTexts(const PageImage &page)
{
    return page.texts();
}

const PageItem *findText(const PageImage &page, const QString &text)
{
    for (const PageItem &item : page.items())
        if (item.kind == PageItem::Text && item.text == text)
            return &item;
    return nullptr;
}

QList<const PageItem *> textsBetween(const PageImage &page, double top, double bottom)
{
    QList<const PageItem *> out;
    for (const PageItem &item : page.items())
        if (item.kind == PageItem::Text && item.rect.top() >= top && item.rect.top() < bottom)
            out << &item;
    return out;
}

QList<QLineF> pageLines(const PageImage &page)
{
    QList<QLineF> out;
    for (const PageItem &item : page.items())
        if (item.kind == PageItem::Polyline && item.points.size() == 2)
            out << QLineF(item.points.at(0), item.points.at(1));
    return out;
}
