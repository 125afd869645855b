/*
 * Keeps the current print settings in one shared PrinterObject and turns them into QPrinter
 * objects, page sizes and device geometry. Printer names come from the system's queues plus a PDF
 * output entry, unless test queues set by setQueuesForTesting replace them; isCupsQueue decides
 * whether a name is asked of the system or measured like the PDF output. Settings are checked
 * against printers(), so an unknown name falls back to defaultPrinterName. Duplex and colour
 * travel as small integer codes that duplexCode, duplexMode and the colour tests convert to and
 * from QPrinter's enums.
 */
#include "components/print/PrinterObject.h"

#include <QHash>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

// Process-wide test state: while active, queues replaces the system's printer list, withPdf says
// whether the PDF entry is listed, and margins are the minimum margins such queues report to
// geometry.
struct TestQueues {
    bool active = false;
    QStringList queues;
    bool withPdf = true;
    QMarginsF margins;
};

TestQueues &testQueues()
{
    // A function-local static, created on first use and shared by every caller.
    static TestQueues t;
    return t;
}

// The sizes offered by the PDF output (and by test queues): the usual office papers.
QList<QPageSize> pdfPaperSizes()
{
    QList<QPageSize> sizes;
    for (auto id : {QPageSize::A3, QPageSize::A4, QPageSize::A5, QPageSize::JisB4, QPageSize::JisB5, QPageSize::Letter,
                    QPageSize::Legal, QPageSize::Postcard})
        sizes << QPageSize(id);
    return sizes;
}

int duplexCode(QPrinter::DuplexMode mode)
{
    // Duplex codes: 1 none, 2 long side, 3 short side; any other mode, such as automatic, becomes
    // 1.
    switch (mode) {
    case QPrinter::DuplexLongSide:
        return 2;
    case QPrinter::DuplexShortSide:
        return 3;
    default:
        return 1;
    }
}

QPrinter::DuplexMode duplexMode(int code)
{
    // The reverse of duplexCode; any other code, e.g. 0 or 4, gives no duplex.
    switch (code) {
    case 2:
        return QPrinter::DuplexLongSide;
    case 3:
        return QPrinter::DuplexShortSide;
    default:
        return QPrinter::DuplexNone;
    }
}

bool isCupsQueue(const QString &name)
{
    // In test mode no name is a system queue; otherwise the PDF entry never counts, and any other
    // name must be among the system's printers.
    return !testQueues().active && !PrinterObject::isPdfPrinter(name)
        && QPrinterInfo::availablePrinterNames().contains(name);
}

// A printer object for the settings without any job yet; test queues measure like the PDF output.
std::unique_ptr<QPrinter> makePrinter(const PrinterSettings &s)
{
    std::unique_ptr<QPrinter> printer;
    if (isCupsQueue(s.printerName)) {
        // A system queue is opened through its QPrinterInfo; every other name prints to PDF.
        printer = std::make_unique<QPrinter>(QPrinterInfo::printerInfo(s.printerName), QPrinter::HighResolution);
    } else {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
    }
    // Full-page mode puts the painter's origin at the sheet's corner rather than inside the
    // printable margins.
    printer->setFullPage(true);
    printer->setPageOrientation(s.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer->setPageSize(PrinterObject::pageSize(s));
    return printer;
}

} // namespace

PrinterObject &PrinterObject::instance()
{
    // One object for the whole process, built on first use.
    static PrinterObject object;
    return object;
}

PrinterObject::PrinterObject()
{
    // -1 is out of range, so the object starts with the default printer's settings.
    setPrinterIndex(-1);
}

QString PrinterObject::pdfPrinterName()
{
    return QStringLiteral("PDFファイル");
}

QStringList PrinterObject::printers() const
{
    const TestQueues &t = testQueues();
    // In test mode the test queues replace the system's list; the PDF entry is appended last
    // unless test mode turned it off.
    QStringList names = t.active ? t.queues : QPrinterInfo::availablePrinterNames();
    if (!t.active || t.withPdf)
        names << pdfPrinterName();
    return names;
}

QString PrinterObject::defaultPrinterName() const
{
    const QStringList names = printers();
    if (names.isEmpty())
        return {};
    // Preference order: the system default when listed, then the PDF entry, then the first name;
    // test mode skips the system default.
    if (!testQueues().active) {
        const QString cups = QPrinterInfo::defaultPrinterName();
        if (!cups.isEmpty() && names.contains(cups))
            return cups;
    }
    return names.contains(pdfPrinterName()) ? pdfPrinterName() : names.first();
}

int PrinterObject::printerIndex() const
{
    return printers().indexOf(m_settings.printerName);
}

void PrinterObject::setPrinterIndex(int index)
{
    const QStringList names = printers();
    // Any index outside the list, including -1, picks the default printer, and all settings are
    // replaced, not only the name.
    const QString name = index >= 0 && index < names.size() ? names.at(index) : defaultPrinterName();
    m_settings = defaultSettings(name);
}

void PrinterObject::setSettings(const PrinterSettings &settings)
{
    m_settings = settings;
    // Only the printer name is corrected; paper, copies and the rest stay as given even if the new
    // printer lacks them.
    if (!printers().contains(settings.printerName))
        m_settings.printerName = defaultPrinterName();
}

PrinterSettings PrinterObject::defaultSettings(const QString &printer) const
{
    PrinterSettings s;
    s.printerName = printer;
    if (isCupsQueue(printer)) {
        const QPrinterInfo info = QPrinterInfo::printerInfo(printer);
        const int code = info.defaultPageSize().windowsId();
        // Only a positive id replaces the paper number of a default PrinterSettings.
        if (code > 0)
            s.paperNumber = code;
        s.duplex = duplexCode(info.defaultDuplexMode());
        // Colour codes: 2 colour, 1 grayscale.
        s.color = info.defaultColorMode() == QPrinter::Color ? 2 : 1;
    } else if (!printer.isEmpty()) {
        s.color = 2;
    }
    return s;
}

QList<QPageSize> PrinterObject::paperSizes(const QString &printer) const
{
    if (printer.isEmpty())
        return {};
    // An empty name has no sizes; any name that is not a system queue gets the fixed office list.
    return isCupsQueue(printer) ? QPrinterInfo::printerInfo(printer).supportedPageSizes() : pdfPaperSizes();
}

bool PrinterObject::supportsPaper(const QString &printer, int paperNumber) const
{
    // A user paper size is accepted on any named printer.
    if (paperNumber == PrinterSettings::UserPaper)
        return !printer.isEmpty();
    for (const QPageSize &size : paperSizes(printer))
        if (size.windowsId() == paperNumber)
            return true;
    return false;
}

bool PrinterObject::supportsDuplex(const QString &printer, int duplex) const
{
    // Code 1 (no duplex) is allowed on any named printer; the other codes only on a system queue
    // that lists that mode.
    if (duplex == 1)
        return !printer.isEmpty();
    if (!isCupsQueue(printer))
        return false;
    return QPrinterInfo::printerInfo(printer).supportedDuplexModes().contains(duplexMode(duplex));
}

bool PrinterObject::supportsColor(const QString &printer) const
{
    // Outside system queues, colour is offered whenever a printer is named.
    if (!isCupsQueue(printer))
        return !printer.isEmpty();
    return QPrinterInfo::printerInfo(printer).supportedColorModes().contains(QPrinter::Color);
}

QPageSize PrinterObject::pageSize(const PrinterSettings &settings)
{
    // userPaperSize is in tenths of a millimetre: 2100 × 2970 becomes 210 × 297 mm, and ExactMatch
    // keeps that size instead of snapping it to a standard one.
    if (settings.paperNumber == PrinterSettings::UserPaper && !settings.userPaperSize.isEmpty())
        return QPageSize(settings.userPaperSize / 10.0, QPageSize::Millimeter, settings.userPaperName,
                         QPageSize::ExactMatch);
    const QPageSize::PageSizeId id = QPageSize::id(settings.paperNumber);
    // A paper number matching no known size gives Custom, which falls back to A4.
    return QPageSize(id == QPageSize::Custom ? QPageSize::A4 : id);
}

DeviceGeometry PrinterObject::geometry(const PrinterSettings &s) const
{
    DeviceGeometry g;
    // An empty printer name yields the default, all-zero-initialized geometry only as far as
    // DeviceGeometry's own defaults set it.
    if (s.printerName.isEmpty())
        return g;
    // Opening a CUPS printer asks the server; page building measures often, so keep results.
    static QHash<QString, DeviceGeometry> cache;
    // The key joins every setting that changes the sheet, so two settings differing only in copies
    // or duplex share one entry.
    const QString key = QStringLiteral("%1|%2|%3|%4|%5x%6")
                            .arg(s.printerName)
                            .arg(s.paperNumber)
                            .arg(s.landscape)
                            .arg(s.userPaperName)
                            .arg(s.userPaperSize.width())
                            .arg(s.userPaperSize.height());
    // Only system queues are cached; PDF and test queues are measured each time, so new test
    // margins take effect at once.
    const bool cached = isCupsQueue(s.printerName);
    if (auto it = cache.constFind(key); cached && it != cache.constEnd())
        return *it;

    const auto printer = makePrinter(s);
    const int dpi = printer->resolution();
    QPageLayout layout = printer->pageLayout();
    layout.setUnits(QPageLayout::Millimeter);
    // fullRectPixels gives the whole sheet at dpi, e.g. at 1200 dpi A4's 210 mm width is about
    // 9921 pixels.
    const QRect sheet = layout.fullRectPixels(dpi);
    QMarginsF minimum = layout.minimumMargins();
    if (testQueues().active && !isPdfPrinter(s.printerName))
        minimum = testQueues().margins;
    // Millimetres become device pixels: at 1200 dpi a 4.23 mm margin is 4.23 × 47.24 ≈ 199.8,
    // rounded to 200.
    const double toPixels = dpi / 25.4;
    g.xResolution = g.yResolution = dpi;
    g.paperWidth = sheet.width();
    g.paperHeight = sheet.height();
    g.leftOffset = qRound(minimum.left() * toPixels);
    g.topOffset = qRound(minimum.top() * toPixels);
    // The printable area is the sheet less the rounded margins on both sides of each axis.
    g.pageWidth = g.paperWidth - g.leftOffset - qRound(minimum.right() * toPixels);
    g.pageHeight = g.paperHeight - g.topOffset - qRound(minimum.bottom() * toPixels);
    if (cached)
        cache.insert(key, g);
    return g;
}

std::unique_ptr<QPrinter> PrinterObject::openPrinter(const QString &jobName) const
{
    auto printer = makePrinter(m_settings);
    printer->setDocName(jobName);
    // Fewer than one copy is raised to one.
    printer->setCopyCount(qMax(1, m_settings.copies));
    printer->setCollateCopies(m_settings.collate);
    printer->setDuplex(duplexMode(m_settings.duplex));
    printer->setColorMode(m_settings.color == 2 ? QPrinter::Color : QPrinter::GrayScale);
    // PDF output goes to the file last taken from adopt.
    if (printer->outputFormat() == QPrinter::PdfFormat)
        printer->setOutputFileName(m_pdfOutputFile);
    return printer;
}

void PrinterObject::adopt(const QPrinter &printer)
{
    PrinterSettings s = m_settings;
    // A QPrinter set to PDF maps back to the PDF entry, and its output file is kept for
    // openPrinter.
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        s.printerName = pdfPrinterName();
        m_pdfOutputFile = printer.outputFileName();
    } else {
        s.printerName = printer.printerName();
    }
    const QPageSize size = printer.pageLayout().pageSize();
    // A size with a positive id that is not Custom becomes a paper number; any other is kept as
    // UserPaper with its name and its size in tenths of a millimetre, e.g. 100 × 150 mm becomes
    // 1000 × 1500.
    if (size.windowsId() > 0 && size.id() != QPageSize::Custom) {
        s.paperNumber = size.windowsId();
    } else {
        s.paperNumber = PrinterSettings::UserPaper;
        s.userPaperName = size.name();
        s.userPaperSize = size.size(QPageSize::Millimeter) * 10.0;
    }
    s.landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
    s.copies = qMax(1, printer.copyCount());
    // With a single copy there is nothing to collate, so collate is stored false.
    s.collate = s.copies > 1 && printer.collateCopies();
    s.duplex = duplexCode(printer.duplex());
    s.color = printer.colorMode() == QPrinter::Color ? 2 : 1;
    // setSettings replaces a printer name not found in printers() with the default.
    setSettings(s);
}

void PrinterObject::setQueuesForTesting(std::optional<QStringList> queues, bool withPdf, QMarginsF testQueueMargins)
{
    TestQueues &t = testQueues();
    t.margins = testQueueMargins;
    // nullopt ends test mode; either way the shared object's settings are reset to the default
    // printer of the new list.
    t.active = queues.has_value();
    t.queues = queues.value_or(QStringList());
    t.withPdf = withPdf;
    instance().setPrinterIndex(-1);
}
