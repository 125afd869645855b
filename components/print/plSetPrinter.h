#pragma once

#include "components/print/PrinterObject.h"

#include <QObject>
#include <QStringList>
#include <functional>

enum TPrinterOrientation { poPortrait, poLandscape };

// One printer choice with its settings. It makes its printer the process-wide printer's current
// one and edits the settings there, so everything printed afterwards uses them; it also
// reports the device's measurements and keeps a snapshot of the settings that it re-applies
// whole on the same printer (on another printer only orientation, paper and bin carry over).
class TplSetPrinter : public QObject {
    Q_OBJECT
public:
    explicit TplSetPrinter(QObject *owner = nullptr);

    int PrintersCount() const;
    QString PrinterName() const;
    void setPrinterName(const QString &name);
    QString dsPrinterName() const { return FdsPrinterName; }
    int PrinterNumber() const { return FPrinterNumber; }
    void setPrinterNumber(int index);

    TPrinterOrientation Orientation() const;
    void setOrientation(TPrinterOrientation orientation);
    int PaperNumber() const;
    void setPaperNumber(int number);
    QString PaperName() const;
    void setPaperName(const QString &name);
    int BinNumber() const;
    void setBinNumber(int number);
    QString BinName() const;
    void setBinName(const QString &name);
    int Color() const;
    void setColor(int color);
    int ColorBit() const;
    int Collate() const;
    void setCollate(int collate);
    int Copies() const;
    void setCopies(int copies);
    int Duplex() const;
    void setDuplex(int duplex);
    int DriverVersion() const;

    // Device measurements in device pixels (0 without printers).
    int XResolution() const { return geometry().xResolution; }
    int YResolution() const { return geometry().yResolution; }
    int PaperWidth() const { return geometry().paperWidth; }
    int PaperHeight() const { return geometry().paperHeight; }
    int PageWidth() const { return geometry().pageWidth; }
    int PageHeight() const { return geometry().pageHeight; }
    int LeftOffset() const { return geometry().leftOffset; }
    int TopOffset() const { return geometry().topOffset; }
    int RightOffset() const { return geometry().rightOffset(); }
    int BottomOffset() const { return geometry().bottomOffset(); }

    QStringList PrinterList() const;
    QStringList PaperList() const;
    QStringList BinList() const;

    void CallSetting();
    void GetPrinterInfo(bool GetFlag);
    bool SetPaperNumber(int number);
    bool SetOrientation(TPrinterOrientation orientation);
    bool SetPaperName(const QString &name);
    bool SetBinName(const QString &name);
    bool ShowDialog();
    bool ShowSetupDialog();
    bool SetUserPaper(const QString &UserPaperName, int CustomW, int CustomH);
    bool DeleteUserPaper(const QString &UserPaperName);
    bool SaveToFile(const QString &AFile) const;
    bool LoadFromFile(const QString &AFile);

    // The component's whole state as a plain value, and reading it back (which re-selects the
    // printer and applies the settings, as after loading).
    struct State {
        QString printerName;
        bool hasSnapshot = false;
        PrinterSettings snapshot;
        bool landscape = false;
        QString paperName;
        int paperNumber = 9;
        int binNumber = 0;
        int driverVersion = 0;
        bool operator==(const State &) const = default;
    };
    State saveState() const;
    // The settings in force for the chosen printer.
    PrinterSettings settings() const { return current(); }
    void loadState(const State &state);

    // The full name of the printer that a text names, and its index (empty and -1: none).
    // An exact name wins; otherwise the longest printer name contained in the text.
    static QString FindPrinterName(const QString &text);
    static int IndexOfPrinter(const QString &text);

    std::function<void(QObject *sender, int id)> OnDialogClose; // 1 OK, 2 cancelled
    std::function<void(QObject *sender)> OnPrinterChange;
    std::function<void(QObject *sender)> OnSetupDialogShow;
    std::function<void(QObject *sender)> OnSetupDialogClose;

private:
    bool noPrinters() const { return FPrintersCount == 0; }
    PrinterSettings current() const;
    DeviceGeometry geometry() const;
    void selectPrinter();
    void storeDevMode();
    bool restoreDevMode();
    void updateDevMode(PrinterSettings settings);
    void lockDevMode();
    void loaded();

    int FPrintersCount = 0;
    QString FPrinterName;
    QString FdsPrinterName;
    int FPrinterNumber = -1;
    bool m_hasSnapshot = false;
    PrinterSettings m_snapshot;
    TPrinterOrientation FOrientation = poPortrait;
    QString FPaperName;
    int FPaperNumber = 9;
    int FBinNumber = 0;
    int FDriverVersion = 0;
    QString FCustomPaperName;
};
