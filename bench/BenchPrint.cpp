#include "bench/BenchPrint.h"

#include "bench/BenchWindows.h"
#include "components/controls/plDateEdit.h"

#include "components/print/PrinterObject.h"
#include "components/print/plPrev.h"
#include "components/print/plSetPrinter.h"
#include "data/RecordReportStore.h"
#include "platform/core/DbError.h"
#include "platform/widgets/Dialogs.h"
#include "reports/FrmOutKKMonthU.h"
#include "reports/ProgressRecordPages.h"
#include "reports/ReviewRecordPages.h"
#include "ui/ReportFrame.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QRawFont>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

// A report's data as its window reads it, and how its pages are drawn from that data.
struct ReportData {
    QVector<TRecordReportCase> cases;
    QVector<QVector<TReviewReportRecord>> reviews;
    QVector<QVector<TProgressReportRecord>> progress;
    TItemNames itemNames;
    qsizetype records = 0;
};

struct ReportKind {
    TRecordTable table;
    QString title;
};

ReportData readReport(DbConnection &db, const ReportKind &kind, const QDate &month)
{
    const TRecordReportFilter filter{month, month.addMonths(1).addDays(-1), false, false, 0};
    ReportData r;
    r.cases = RecordReportStore::ReadCases(db, kind.table, filter);
    if (kind.table == TRecordTable::Review) {
        r.reviews = RecordReportStore::ReadReviewRecords(db, filter, r.cases);
        for (const auto &records : r.reviews)
            r.records += records.size();
    } else {
        r.progress = RecordReportStore::ReadProgressRecords(db, filter, r.cases);
        r.itemNames = r.cases.isEmpty() ? TItemNames() : RecordReportStore::ReadItemNames(db);
        for (const auto &records : r.progress)
            r.records += records.size();
    }
    return r;
}

// The pages of the report as its window records them into the preview.
void recordPages(TplPrev &prev, TplSetPrinter &printer, const ReportKind &kind, const ReportData &r)
{
    ReportFrame::SetupPrinter(printer, prev, poPortrait, kind.title);
    prev.BeginDoc();
    if (kind.table == TRecordTable::Review) {
        PrintReviewRecordPages(prev, r.cases, r.reviews);
    } else {
        ProgressRecordPages pages(prev, ProgressPageLayout::normal(), r.itemNames);
        pages.print(r.cases, r.progress);
    }
    prev.EndDoc();
}

// What a PDF file draws: its pages, and the glyphs shown and the paths stroked over all its
// content streams (inflated).
QString pdfContents(const QString &pdfFile)
{
    QFile file(pdfFile);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("no PDF");
    const QByteArray pdf = file.readAll();
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page\\b"));
    const qsizetype pages = QString::fromLatin1(pdf).count(page);
    qsizetype glyphs = 0, strokes = 0;
    for (qsizetype at = pdf.indexOf("/FlateDecode"); at >= 0; at = pdf.indexOf("/FlateDecode", at + 1)) {
        qsizetype start = pdf.indexOf("stream", at);
        const qsizetype end = start < 0 ? -1 : pdf.indexOf("endstream", start);
        if (end < 0)
            break;
        start += 6;
        while (start < end && (pdf.at(start) == '\r' || pdf.at(start) == '\n'))
            ++start;
        // qUncompress takes the length it expects first; it grows its buffer past a short guess.
        QByteArray packed(4, '\0');
        qToBigEndian<quint32>(quint32((end - start) * 8), packed.data());
        packed += pdf.mid(start, end - start);
        const QByteArray content = qUncompress(packed);
        glyphs += content.count("> Tj");
        strokes += content.count("\nS\n");
    }
    return QStringLiteral("PDF pages %1, glyphs %2, strokes %3").arg(pages).arg(glyphs).arg(strokes);
}

// What a PDF file draws and the texts of its pages, one line per page.
QStringList result(const QString &pdfFile, const QList<std::shared_ptr<const PageImage>> &pages)
{
    QStringList lines{pdfContents(pdfFile)};
    for (qsizetype p = 0; p < pages.size(); ++p)
        lines << QString::number(p + 1) + u' ' + pages.at(p)->texts().join(u'|');
    return lines;
}

// The preview a run printed from, kept until its pages are checked after the clock stopped.
struct Preview {
    TplSetPrinter printer;
    TplPrev prev;
};

// What the user waits for: the report read, laid out into the preview and printed from it to
// PDF.
QStringList printedThroughPreview(DbConnection &db, const ReportKind &kind, const QDate &month, const QString &pdfFile,
                                  std::unique_ptr<Preview> &kept)
{
    const ReportData r = readReport(db, kind, month);
    auto preview = std::make_unique<Preview>();
    ReportFrame::InitPreview(preview->prev);
    recordPages(preview->prev, preview->printer, kind, r);
    PrinterObject::instance().setPdfOutputFile(pdfFile);
    preview->prev.Print();
    kept = std::move(preview);
    return {pdfFile};
}

// The Qt fonts of the straight painting, each made once: a face at a pixel size (0: its
// default size), and where its baseline lies below the top of a text cell.
class Fonts {
public:
    struct Font {
        QFont font;
        double ascent;
    };
    const Font &font(const QString &family, int pixelSize)
    {
        auto it = m_fonts.find({family, pixelSize});
        if (it == m_fonts.end()) {
            QFont font(family);
            if (pixelSize > 0)
                font.setPixelSize(pixelSize);
            it = m_fonts.insert({family, pixelSize}, {font, QFontMetricsF(font).ascent()});
        }
        return *it;
    }

private:
    QHash<std::pair<QString, int>, Font> m_fonts;
};

// Paints the items of a page as they come, each text shaped as it is painted in the face and
// size it was laid out in and drawn as shaped; a page placed on a page (the recorded page on
// its paper) is painted in its place.
void paintItems(QPainter &painter, const PageImage &page, Fonts &fonts)
{
    for (const PageItem &item : page.items()) {
        switch (item.kind) {
        case PageItem::Text: {
            const int pixelSize =
                item.glyphs.isEmpty() ? 0 : qMax(1, qRound(item.glyphs.first().rawFont().pixelSize()));
            const Fonts::Font &font = fonts.font(item.fontFamily, pixelSize);
            painter.setFont(font.font);
            painter.setPen(item.color);
            if (!item.clip.isEmpty())
                painter.setClipRect(item.clip);
            painter.drawText(QPointF(item.rect.left(), item.rect.top() + font.ascent), item.text);
            painter.setClipping(false);
            break;
        }
        case PageItem::Polyline:
            painter.setPen(item.pen);
            painter.drawPolyline(item.points);
            break;
        case PageItem::Rectangle:
            painter.setPen(item.pen);
            painter.setBrush(item.brush);
            painter.drawRect(item.rect);
            break;
        case PageItem::Ellipse:
            painter.setPen(item.pen);
            painter.setBrush(item.brush);
            painter.drawEllipse(item.rect);
            break;
        case PageItem::Image:
            painter.drawImage(item.rect, item.image);
            break;
        case PageItem::Page:
            if (item.page && !item.page->size.isEmpty()) {
                painter.save();
                painter.translate(item.rect.topLeft());
                painter.scale(item.rect.width() / item.page->size.width(),
                              item.rect.height() / item.page->size.height());
                paintItems(painter, *item.page, fonts);
                painter.restore();
            }
            break;
        }
    }
}

// The same texts, lines and boxes painted straight onto a PDF writer, on paper of the
// pages' size.
QStringList paintedStraight(const QString &pdfFile, const QList<std::shared_ptr<const PageImage>> &layout)
{
    const QSizeF paper = layout.isEmpty() ? QSizeF(2100, 2970) : layout.constFirst()->size;
    QPdfWriter writer(pdfFile);
    writer.setPageSize(
        QPageSize(QSizeF(std::min(paper.width(), paper.height()), std::max(paper.width(), paper.height())) / 10,
                  QPageSize::Millimeter));
    writer.setPageOrientation(paper.width() > paper.height() ? QPageLayout::Landscape : QPageLayout::Portrait);
    writer.setPageMargins(QMarginsF());
    writer.setResolution(254); // one pixel per 0.1 mm
    QPainter painter(&writer);
    Fonts fonts;
    for (qsizetype p = 0; p < layout.size(); ++p) {
        if (p > 0)
            writer.newPage();
        paintItems(painter, *layout.at(p), fonts);
    }
    painter.end();
    return {pdfFile};
}

// The pages of a preview.
QList<std::shared_ptr<const PageImage>> pagesOf(TplPrev &prev)
{
    QList<std::shared_ptr<const PageImage>> pages;
    for (int page = 1; page <= prev.PageCount(); ++page)
        pages << prev.GetMetaImage(page);
    return pages;
}

// The straight painting reads each page as a list of items: made before anything is timed.
void readyToPaint(const QList<std::shared_ptr<const PageImage>> &layout)
{
    for (const auto &page : layout)
        for (const PageItem &item : page->items())
            if (item.page)
                item.page->items();
}

// The sizes of the two PDF files, the product's first.
QString pdfSizes(const QString &product, const QString &baseline)
{
    const qint64 a = QFileInfo(product).size(), b = QFileInfo(baseline).size();
    return QStringLiteral("PDF %1/%2 MB = %3x")
        .arg(a / 1048576.0, 0, 'f', 1)
        .arg(b / 1048576.0, 0, 'f', 1)
        .arg(b > 0 ? double(a) / b : 0.0, 0, 'f', 2);
}

BenchCase printCase(const QString &operation, const ReportKind &kind, const QDate &month)
{
    // The pages the straight painting paints: laid out once, before anything is timed.
    auto layout = std::make_shared<QList<std::shared_ptr<const PageImage>>>();
    auto folder = std::make_shared<QTemporaryDir>();
    auto kept = std::make_shared<std::unique_ptr<Preview>>();
    return {operation,
            [=](DbConnection &db) {
                QElapsedTimer timer;
                timer.start();
                const ReportData r = readReport(db, kind, month);
                const double read = timer.nsecsElapsed() / 1e9;
                TplSetPrinter printer;
                TplPrev prev;
                ReportFrame::InitPreview(prev);
                recordPages(prev, printer, kind, r);
                *layout = pagesOf(prev);
                readyToPaint(*layout);
                return QStringLiteral("%1 pages, %2 rec., read %3 s")
                    .arg(layout->size())
                    .arg(QLocale(QLocale::English).toString(r.records))
                    .arg(read, 0, 'f', 2);
            },
            [=](DbConnection &db) {
                return printedThroughPreview(db, kind, month, folder->filePath(QStringLiteral("preview.pdf")), *kept);
            },
            [=](DbConnection &db) {
                // Painting straight from a read holds what was read until the last page is
                // painted, as printing through the preview does.
                [[maybe_unused]] const ReportData read = readReport(db, kind, month);
                return paintedStraight(folder->filePath(QStringLiteral("straight.pdf")), *layout);
            },
            QStringLiteral("same read, painted straight to PDF"),
            {},
            [=] {
                return pdfSizes(folder->filePath(QStringLiteral("preview.pdf")),
                                folder->filePath(QStringLiteral("straight.pdf")));
            },
            [=](const QStringList &pdfFile) {
                const QStringList lines = result(pdfFile.constFirst(), pagesOf((*kept)->prev));
                kept->reset();
                return lines;
            },
            [=](const QStringList &pdfFile) { return result(pdfFile.constFirst(), *layout); }};
}

// The preview window as a user uses it to print: opened on the document, its "印刷" pressed
// at once, then closed; nothing is drawn on screen.
class PrintingPreview : public QDialog, public TplPrevWindow {
public:
    QWidget *widget() override { return this; }
    void setplPrev(TCustomplPrev *prev) override { m_prev = prev; }
    void DrawMetaImage() override { }
    void PrintBtnClick() override { }
    void CloseBtnClick() override { }
    void ShowImage(bool) override { }
    int exec() override
    {
        m_prev->Print();
        m_prev->FormClosed(); // closed as the real window closes
        deleteLater();
        return QDialog::Accepted;
    }

private:
    TCustomplPrev *m_prev = nullptr;
};

// "印刷" of the monthly calendar window until the calendar, shown in its preview, is printed
// from there to PDF.
QStringList calendarPrinted(const QDate &month, const QString &pdfFile)
{
    TFrmOutKKMonth &window = BenchWindows::window<TFrmOutKKMonth>();
    window.findChild<TplDateEdit *>(QStringLiteral("pdeMonth"))->setDate(month);
    PrinterObject::instance().setPdfOutputFile(pdfFile);
    Dialogs::Script answers;
    answers.answer(true); // 「実行しますか？」
    const auto previous = TCustomplPrev::prevFormFactory();
    TCustomplPrev::prevFormFactory() = [](TCustomplPrev *) -> TplPrevWindow * { return new PrintingPreview; };
    window.findChild<QPushButton *>(QStringLiteral("bbtnPrint"))->click();
    TCustomplPrev::prevFormFactory() = previous;
    // The window asks before it reads, and says nothing more unless it failed.
    if (const QStringList said = answers.texts(); said != QStringList{ReportFrame::RunQuestion})
        throw DbError(QStringLiteral("the monthly calendar was not printed: %1").arg(said.join(u'/')));
    return {pdfFile};
}

TplPrev &calendarPreview()
{
    return *BenchWindows::window<TFrmOutKKMonth>().findChild<TplPrev *>(QStringLiteral("plPrev1"));
}

BenchCase calendarCase(const QDate &month)
{
    auto layout = std::make_shared<QList<std::shared_ptr<const PageImage>>>();
    auto folder = std::make_shared<QTemporaryDir>();
    return {QStringLiteral("monthly calendar → PDF"),
            [=](DbConnection &db) {
                // The baseline's statement gives the same days and marks as reading them a row
                // a case-day.
                const QVector<CalendarCase> cases = calendarCases(db, month);
                QStringList days = calendarDays(cases, month), byDay = calendarDays(db, month);
                days.sort();
                byDay.sort();
                if (days != byDay)
                    throw DbError(QStringLiteral("the month's cases and their case-days differ"));
                calendarPrinted(month, folder->filePath(QStringLiteral("preview.pdf")));
                *layout = pagesOf(calendarPreview());
                readyToPaint(*layout);
                const QLocale english(QLocale::English);
                return QStringLiteral("%1 pages, %2 cases, %3 days")
                    .arg(layout->size())
                    .arg(english.toString(cases.size()))
                    .arg(english.toString(days.size()));
            },
            [=](DbConnection &) { return calendarPrinted(month, folder->filePath(QStringLiteral("preview.pdf"))); },
            [=](DbConnection &db) {
                calendarCases(db, month);
                return paintedStraight(folder->filePath(QStringLiteral("straight.pdf")), *layout);
            },
            QStringLiteral("one statement, a row a case with its days' marks, painted straight to PDF"),
            {},
            [=] {
                return pdfSizes(folder->filePath(QStringLiteral("preview.pdf")),
                                folder->filePath(QStringLiteral("straight.pdf")));
            },
            [](const QStringList &pdfFile) { return result(pdfFile.constFirst(), pagesOf(calendarPreview())); },
            [=](const QStringList &pdfFile) { return result(pdfFile.constFirst(), *layout); }};
}

} // namespace

QList<BenchCase> benchPrintCases(const BenchPeriod &p)
{
    PrinterObject::setQueuesForTesting(QStringList{}); // the PDF output is the only printer
    return {printCase(QStringLiteral("review-record report → PDF"),
                      {TRecordTable::Review, QStringLiteral("経過観察・再検討記録")}, p.month),
            printCase(QStringLiteral("progress-record report → PDF"),
                      {TRecordTable::Progress, QStringLiteral("身体拘束経過記録")}, p.month),
            calendarCase(p.month)};
}
