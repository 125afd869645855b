#pragma once

#include <QMarginsF>
#include <QPageSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QPrinter;

// A printer and its document settings as a plain value. Paper numbers are the usual Windows
// paper codes (9 = A4, 256 = a user-defined size); duplex 1 one-sided, 2 long edge, 3 short
// edge; colour 1 monochrome, 2 colour.
struct PrinterSettings {
    static constexpr int UserPaper = 256;

    QString printerName;
    int paperNumber = 9;
    bool landscape = false;
    int binNumber = 0;
    int copies = 1;
    bool collate = false;
    int duplex = 1;
    int color = 1;
    QString userPaperName; // paper number 256 only
    QSizeF userPaperSize; // 0.1 mm, paper number 256 only

    bool operator==(const PrinterSettings &) const = default;
};

// Measurements of a printer with its settings, in device pixels.
struct DeviceGeometry {
    int xResolution = 0;
    int yResolution = 0;
    int paperWidth = 0; // physical sheet
    int paperHeight = 0;
    int pageWidth = 0; // printable area
    int pageHeight = 0;
    int leftOffset = 0; // printable area's offset from the sheet's corner
    int topOffset = 0;
    int rightOffset() const { return leftOffset + pageWidth; }
    int bottomOffset() const { return topOffset + pageHeight; }
};

// The process-wide printer that every print job goes to, with its current settings: the CUPS
// queues plus Qt's PDF output as one more printer (the default when CUPS names none).
// Printer settings components put their printer and settings here; print dialogs may too.
class PrinterObject {
public:
    static PrinterObject &instance();

    static QString pdfPrinterName();
    static bool isPdfPrinter(const QString &name) { return name == pdfPrinterName(); }

    // A fresh enumeration: the CUPS queues in CUPS's order, then the PDF output.
    QStringList printers() const;
    QString defaultPrinterName() const;

    int printerIndex() const;
    // Selects a printer by its index in the enumeration (-1 or out of range: the default
    // printer) with that printer's default settings.
    void setPrinterIndex(int index);
    QString printerName() const { return m_settings.printerName; }

    const PrinterSettings &settings() const { return m_settings; }
    // Makes these the current settings; a printer that is not installed selects the default.
    void setSettings(const PrinterSettings &settings);

    // What a printer offers by default and what it supports.
    PrinterSettings defaultSettings(const QString &printer) const;
    QList<QPageSize> paperSizes(const QString &printer) const;
    bool supportsPaper(const QString &printer, int paperNumber) const;
    bool supportsDuplex(const QString &printer, int duplex) const;
    bool supportsColor(const QString &printer) const;

    // The page size of the settings (A4 for an unknown code).
    static QPageSize pageSize(const PrinterSettings &settings);
    // Measurements of a printer with these settings (all zero for no printer).
    DeviceGeometry geometry(const PrinterSettings &settings) const;

    // A printer configured with the current settings for one job (full page, high resolution).
    // The PDF output writes to pdfOutputFile().
    std::unique_ptr<QPrinter> openPrinter(const QString &jobName) const;
    // Takes over the printer and settings that a print dialog chose on this printer.
    void adopt(const QPrinter &printer);
    QString pdfOutputFile() const { return m_pdfOutputFile; }
    void setPdfOutputFile(const QString &file) { m_pdfOutputFile = file; }

    // Tests replace the CUPS queues by these names (measured like the PDF output, with the
    // given unprintable strips in millimetres) and may take the PDF output away;
    // std::nullopt restores the real queues.
    static void setQueuesForTesting(std::optional<QStringList> queues, bool withPdf = true,
                                    QMarginsF testQueueMargins = QMarginsF());

private:
    PrinterObject();
    bool isTestQueue(const QString &name) const;

    PrinterSettings m_settings;
    QString m_pdfOutputFile;
};
