/*
 * Keeps one printer choice on top of the process-wide PrinterObject. Every setter re-selects this
 * component's printer there with its own settings (lockDevMode), changes one field and reads the
 * result back as the snapshot (updateDevMode, then storeDevMode). Getters read that snapshot while
 * it belongs to the chosen printer and the printer's defaults otherwise. restoreDevMode applies
 * the snapshot whole when FdsPrinterName shows it was last applied for the same printer; on
 * another printer only orientation, paper and bin carry over. The state can be written to and read
 * back from a versioned QDataStream file.
 */
#include "components/print/plSetPrinter.h"

#include <QDataStream>
#include <QFile>
#include <QMap>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <cmath>

namespace {

PrinterObject &printerObject()
{
    return PrinterObject::instance();
}

// User paper forms (name -> size in 0.1 mm), shared by all printers of the process.
QMap<QString, QSizeF> &userForms()
{
    // Function-local static, created on first use: forms added by SetUserPaper are listed by every
    // instance's PaperList and are not part of the saved state.
    static QMap<QString, QSizeF> forms;
    return forms;
}

// LoadFromFile rejects any other magic or version, so the version must change whenever the written
// field order does.
const char fileMagic[] = "KovoPrinterSettings";
constexpr qint32 fileVersion = 1;

QDataStream &operator<<(QDataStream &out, const PrinterSettings &s)
{
    // The field order must match operator>> exactly; ints go out as qint32 so the file does not
    // depend on the platform's int size.
    return out << s.printerName << qint32(s.paperNumber) << s.landscape << qint32(s.binNumber) << qint32(s.copies)
               << s.collate << qint32(s.duplex) << qint32(s.color) << s.userPaperName << s.userPaperSize;
}

QDataStream &operator>>(QDataStream &in, PrinterSettings &s)
{
    qint32 paper, bin, copies, duplex, color;
    in >> s.printerName >> paper >> s.landscape >> bin >> copies >> s.collate >> duplex >> color >> s.userPaperName
        >> s.userPaperSize;
    s.paperNumber = paper;
    s.binNumber = bin;
    s.copies = copies;
    s.duplex = duplex;
    s.color = color;
    return in;
}

} // namespace

// The printer count is fixed here: noPrinters uses it, so printers added later do not lift the
// no-printer behaviour, although PrintersCount reports the live count.
TplSetPrinter::TplSetPrinter(QObject *owner) : QObject(owner), FPrintersCount(int(printerObject().printers().size()))
{ }

int TplSetPrinter::PrintersCount() const
{
    return int(printerObject().printers().size());
}

QString TplSetPrinter::FindPrinterName(const QString &text)
{
    const int index = IndexOfPrinter(text);
    return index < 0 ? QString() : printerObject().printers().at(index);
}

int TplSetPrinter::IndexOfPrinter(const QString &text)
{
    // Empty text matches nothing, although contains would accept every name for it.
    if (text.isEmpty())
        return -1;
    const QStringList names = printerObject().printers();
    for (int i = 0; i < names.size(); ++i)
        if (names.at(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    // A text such as a name followed by a port still finds its printer; of queues "Office" and
    // "Office2", "Office2 on lpt1" must find "Office2".
    int found = -1;
    // Of the contained names the longest wins; on equal length the earlier one stays, since the
    // comparison is strict.
    for (int i = 0; i < names.size(); ++i)
        if (text.contains(names.at(i), Qt::CaseInsensitive)
            && (found < 0 || names.at(i).size() > names.at(found).size()))
            found = i;
    return found;
}

QString TplSetPrinter::PrinterName() const
{
    return noPrinters() ? QString() : FindPrinterName(FPrinterName);
}

void TplSetPrinter::setPrinterName(const QString &name)
{
    if (noPrinters())
        return;
    const QString before = FPrinterName;
    QString full = FindPrinterName(name);
    // An unknown name resets the printer object to index -1 and takes the printer it then reports.
    if (full.isEmpty()) {
        printerObject().setPrinterIndex(-1);
        full = printerObject().printerName();
    }
    FPrinterName = full;
    selectPrinter();
    restoreDevMode();
    // The callback fires only when the resolved name actually changed.
    if (FPrinterName != before && OnPrinterChange)
        OnPrinterChange(this);
}

void TplSetPrinter::setPrinterNumber(int index)
{
    if (noPrinters())
        return;
    const QString before = FPrinterName;
    const QStringList names = printerObject().printers();
    // An index outside the list falls back to the default printer.
    FPrinterName = index >= 0 && index < names.size() ? names.at(index) : printerObject().defaultPrinterName();
    selectPrinter();
    restoreDevMode();
    if (FPrinterName != before && OnPrinterChange)
        OnPrinterChange(this);
}

// Settings of the chosen printer as they now stand.
PrinterSettings TplSetPrinter::current() const
{
    // The snapshot counts only when it was taken for the chosen printer; otherwise the defaults of
    // the name resolved by PrinterName are given.
    if (m_hasSnapshot && m_snapshot.printerName == FPrinterName)
        return m_snapshot;
    return printerObject().defaultSettings(PrinterName());
}

DeviceGeometry TplSetPrinter::geometry() const
{
    if (noPrinters())
        return {};
    // Measurements follow the current settings, so orientation and paper changes show up in them.
    return printerObject().geometry(current());
}

// Without printers the orientation asked for is kept, so pages can still be laid out in it.
TPrinterOrientation TplSetPrinter::Orientation() const
{
    if (noPrinters())
        return FOrientation;
    return current().landscape ? poLandscape : poPortrait;
}

int TplSetPrinter::PaperNumber() const
{
    return noPrinters() ? 0 : current().paperNumber;
}

QString TplSetPrinter::PaperName() const
{
    if (noPrinters())
        return {};
    const PrinterSettings s = current();
    // User paper, or a negative number, gives the name kept by SetUserPaper; other numbers are
    // matched by windowsId, and empty is returned when none matches.
    if (s.paperNumber == PrinterSettings::UserPaper || s.paperNumber < 0)
        return FCustomPaperName;
    for (const QPageSize &size : printerObject().paperSizes(s.printerName))
        if (size.windowsId() == s.paperNumber)
            return size.name();
    return {};
}

int TplSetPrinter::BinNumber() const
{
    return noPrinters() ? 0 : current().binNumber;
}

// CUPS reports no paper sources through Qt, so there are no bin names to give.
QString TplSetPrinter::BinName() const
{
    return {};
}

int TplSetPrinter::Color() const
{
    // Without printers the defaults are color 1, copies 1 and duplex 1; ColorBit gives 24 only for
    // color 2.
    return noPrinters() ? 1 : current().color;
}

int TplSetPrinter::ColorBit() const
{
    return !noPrinters() && current().color == 2 ? 24 : 0;
}

int TplSetPrinter::Collate() const
{
    return !noPrinters() && current().collate ? 1 : 0;
}

int TplSetPrinter::Copies() const
{
    return noPrinters() ? 1 : current().copies;
}

int TplSetPrinter::Duplex() const
{
    return noPrinters() ? 1 : current().duplex;
}

// CUPS drivers carry no version number for the settings.
int TplSetPrinter::DriverVersion() const
{
    return 0;
}

QStringList TplSetPrinter::PrinterList() const
{
    QStringList names = printerObject().printers();
    // Sorted, so positions here need not match the indexes used by PrinterNumber and
    // setPrinterNumber.
    names.sort();
    return names;
}

QStringList TplSetPrinter::PaperList() const
{
    if (noPrinters())
        return {};
    QStringList names;
    for (const QPageSize &size : printerObject().paperSizes(PrinterName()))
        names << size.name();
    // User forms follow the printer's own sizes; a form with a standard size's name appears twice.
    names << userForms().keys();
    return names;
}

QStringList TplSetPrinter::BinList() const
{
    return {};
}

// Field changes go through the printer object: select our printer there with our settings,
// change the one field when the printer supports it, validate and take the snapshot again.
void TplSetPrinter::lockDevMode()
{
    // Re-selects only when the printer object holds another printer, then brings this component's
    // settings back into it.
    if (printerObject().printerName() != FPrinterName)
        selectPrinter();
    restoreDevMode();
}

void TplSetPrinter::updateDevMode(PrinterSettings s)
{
    // Copies are clamped to at least 1 and a single copy is never collated; storeDevMode then
    // reads back what the printer object kept, so the snapshot reflects its validation.
    s.copies = qMax(1, s.copies);
    if (s.copies < 2)
        s.collate = false;
    printerObject().setSettings(s);
    storeDevMode();
}

void TplSetPrinter::setOrientation(TPrinterOrientation orientation)
{
    if (noPrinters()) {
        FOrientation = orientation;
        return;
    }
    lockDevMode();
    PrinterSettings s = printerObject().settings();
    s.landscape = orientation == poLandscape;
    updateDevMode(s);
}

void TplSetPrinter::setPaperNumber(int number)
{
    if (noPrinters())
        return;
    lockDevMode();
    PrinterSettings s = printerObject().settings();
    // User paper cannot be chosen by number (SetUserPaper does that), and an unsupported number
    // leaves the settings untouched.
    if (number == PrinterSettings::UserPaper || !printerObject().supportsPaper(s.printerName, number))
        return;
    s.paperNumber = number;
    s.userPaperName.clear();
    s.userPaperSize = QSizeF();
    updateDevMode(s);
}

void TplSetPrinter::setPaperName(const QString &name)
{
    if (noPrinters())
        return;
    // Standard sizes are tried before user forms; an unknown name changes nothing.
    for (const QPageSize &size : printerObject().paperSizes(PrinterName()))
        if (size.name() == name) {
            setPaperNumber(size.windowsId());
            return;
        }
    if (userForms().contains(name))
        SetUserPaper(name, qRound(userForms().value(name).width()), qRound(userForms().value(name).height()));
}

// CUPS gives Qt no paper sources: there is no bin to choose, so these change nothing.
void TplSetPrinter::setBinNumber(int)
{ }

void TplSetPrinter::setBinName(const QString &)
{ }

void TplSetPrinter::setColor(int color)
{
    // Only color 2 is checked against the printer; other values are passed on.
    if (noPrinters() || (color == 2 && !printerObject().supportsColor(PrinterName())))
        return;
    lockDevMode();
    PrinterSettings s = printerObject().settings();
    s.color = color;
    updateDevMode(s);
}

void TplSetPrinter::setCollate(int collate)
{
    if (noPrinters())
        return;
    lockDevMode();
    PrinterSettings s = printerObject().settings();
    // With fewer than two copies collation stays off, matching updateDevMode.
    if (s.copies < 2)
        return;
    s.collate = collate != 0;
    updateDevMode(s);
}

void TplSetPrinter::setCopies(int copies)
{
    if (noPrinters())
        return;
    lockDevMode();
    PrinterSettings s = printerObject().settings();
    s.copies = copies;
    updateDevMode(s);
}

void TplSetPrinter::setDuplex(int duplex)
{
    if (noPrinters())
        return;
    lockDevMode();
    PrinterSettings s = printerObject().settings();
    if (!printerObject().supportsDuplex(s.printerName, duplex))
        return;
    s.duplex = duplex;
    updateDevMode(s);
}

bool TplSetPrinter::SetPaperNumber(int number)
{
    setPaperNumber(number);
    // Each Set… returns whether reading the value back gives the one asked for, so refused values
    // give false; as BinName is always empty, SetBinName gives false for every name.
    return PaperNumber() == number;
}

bool TplSetPrinter::SetOrientation(TPrinterOrientation orientation)
{
    setOrientation(orientation);
    return Orientation() == orientation;
}

bool TplSetPrinter::SetPaperName(const QString &name)
{
    setPaperName(name);
    return !name.isEmpty() && PaperName() == name;
}

bool TplSetPrinter::SetBinName(const QString &name)
{
    setBinName(name);
    return !name.isEmpty() && BinName() == name;
}

// Makes FPrinterName the printer object's printer with that printer's default settings.
void TplSetPrinter::selectPrinter()
{
    // An unknown name gives index -1, leaving the choice to the printer object, whose name and
    // index are then taken.
    FPrinterNumber = IndexOfPrinter(FPrinterName);
    printerObject().setPrinterIndex(FPrinterNumber);
    if (FPrinterNumber == -1) {
        FPrinterName = printerObject().printerName();
        FPrinterNumber = printerObject().printerIndex();
    }
}

void TplSetPrinter::storeDevMode()
{
    m_snapshot = printerObject().settings();
    m_hasSnapshot = true;
    // The mirror fields let restoreDevMode carry orientation, paper and bin over to another
    // printer.
    FOrientation = m_snapshot.landscape ? poLandscape : poPortrait;
    FPaperNumber = m_snapshot.paperNumber;
    FBinNumber = m_snapshot.binNumber;
}

// Applies the snapshot whole when it belongs to this printer; otherwise starts from the
// printer's own settings and carries over orientation, paper and bin.
bool TplSetPrinter::restoreDevMode()
{
    if (noPrinters())
        return true;
    bool applied = false;
    // Equal names mean the settings were last applied for this same printer; without a snapshot
    // the printer object's present settings are taken as they stand.
    if (FdsPrinterName == FPrinterName) {
        if (!m_hasSnapshot) {
            applied = true;
            updateDevMode(printerObject().settings());
        } else if (m_snapshot.printerName == FPrinterName) {
            applied = true;
            updateDevMode(m_snapshot);
        }
    }
    if (!applied) {
        PrinterSettings s = printerObject().defaultSettings(FPrinterName);
        s.landscape = FOrientation == poLandscape;
        // Paper carries over only when the new printer supports it, user paper with its stored
        // name and size; the bin is copied unconditionally.
        if (printerObject().supportsPaper(FPrinterName, FPaperNumber)) {
            s.paperNumber = FPaperNumber;
            if (FPaperNumber == PrinterSettings::UserPaper && m_hasSnapshot) {
                s.userPaperName = m_snapshot.userPaperName;
                s.userPaperSize = m_snapshot.userPaperSize;
            }
        }
        s.binNumber = FBinNumber;
        updateDevMode(s);
    }
    // True only when the settings were applied whole.
    FdsPrinterName = FPrinterName;
    return applied;
}

void TplSetPrinter::CallSetting()
{
    if (noPrinters())
        return;
    selectPrinter();
    restoreDevMode();
}

void TplSetPrinter::GetPrinterInfo(bool GetFlag)
{
    if (noPrinters())
        return;
    // Adopts the printer object's current printer. With GetFlag it only selects it; otherwise its
    // settings become the snapshot first, so restoreDevMode can apply them.
    FPrinterName = printerObject().printerName();
    if (GetFlag) {
        selectPrinter();
        return;
    }
    storeDevMode();
    if (FPrinterName != FdsPrinterName)
        selectPrinter();
    restoreDevMode();
}

bool TplSetPrinter::ShowDialog()
{
    if (noPrinters())
        return false;
    lockDevMode();
    // The dialog edits a separate QPrinter; only on acceptance are its settings adopted and
    // stored, and cancelling leaves everything as it was.
    auto printer = printerObject().openPrinter(QString());
    QPageSetupDialog dialog(printer.get(), qobject_cast<QWidget *>(parent()));
    const bool ok = dialog.exec() == QDialog::Accepted;
    if (ok) {
        printerObject().adopt(*printer);
        storeDevMode();
    }
    if (OnDialogClose)
        OnDialogClose(this, ok ? 1 : 2);
    return ok;
}

bool TplSetPrinter::ShowSetupDialog()
{
    if (noPrinters())
        return false;
    lockDevMode();
    auto printer = printerObject().openPrinter(QString());
    QPrintDialog dialog(printer.get(), qobject_cast<QWidget *>(parent()));
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintCollateCopies
                      | QAbstractPrintDialog::PrintShowPageSize);
    // The hook can adjust the dialog before it runs.
    if (OnSetupDialogShow)
        OnSetupDialogShow(&dialog);
    const bool ok = dialog.exec() == QDialog::Accepted;
    if (OnSetupDialogClose)
        OnSetupDialogClose(&dialog);
    if (!ok)
        return false;
    // The printer chosen in the dialog becomes this component's printer, and setting
    // FdsPrinterName lets the next restoreDevMode apply this snapshot whole; OnPrinterChange is
    // not called here.
    printerObject().adopt(*printer);
    FPrinterNumber = printerObject().printerIndex();
    FPrinterName = printerObject().printerName();
    FdsPrinterName = FPrinterName;
    storeDevMode();
    return true;
}

bool TplSetPrinter::SetUserPaper(const QString &UserPaperName, int CustomW, int CustomH)
{
    if (noPrinters() || UserPaperName.isEmpty() || CustomW <= 0 || CustomH <= 0)
        return false;
    // The form is registered before the check, and stays registered even when the check fails.
    userForms().insert(UserPaperName, QSizeF(CustomW, CustomH));
    lockDevMode();
    PrinterSettings s = printerObject().settings();
    s.paperNumber = PrinterSettings::UserPaper;
    s.userPaperName = UserPaperName;
    s.userPaperSize = QSizeF(CustomW, CustomH);
    FCustomPaperName = UserPaperName;
    updateDevMode(s);

    const DeviceGeometry g = geometry();
    // Device pixels become tenths of a millimetre: 2480 px at 300 dpi gives ceil(2099.7) = 2100.
    // In landscape the device width is compared with the form's height, and a difference of up to
    // 2 is accepted.
    const int width = int(std::ceil(g.paperWidth * 254.0 / g.xResolution));
    const int height = int(std::ceil(g.paperHeight * 254.0 / g.yResolution));
    const bool landscape = Orientation() == poLandscape;
    const int wantW = landscape ? CustomH : CustomW;
    const int wantH = landscape ? CustomW : CustomH;
    const bool ok = std::abs(width - wantW) <= 2 && std::abs(height - wantH) <= 2;
    if (!ok)
        FCustomPaperName.clear();
    return ok;
}

bool TplSetPrinter::DeleteUserPaper(const QString &UserPaperName)
{
    // The remembered custom name is cleared even when it named another form.
    const bool deleted = !noPrinters() && userForms().remove(UserPaperName) > 0;
    if (deleted)
        FCustomPaperName.clear();
    return deleted;
}

TplSetPrinter::State TplSetPrinter::saveState() const
{
    State st;
    st.printerName = FPrinterName;
    st.hasSnapshot = m_hasSnapshot;
    st.snapshot = m_snapshot;
    st.landscape = FOrientation == poLandscape;
    // The paper name is derived live, not read from a field.
    st.paperName = PaperName();
    st.paperNumber = FPaperNumber;
    st.binNumber = FBinNumber;
    st.driverVersion = FDriverVersion;
    return st;
}

void TplSetPrinter::loadState(const State &st)
{
    m_hasSnapshot = st.hasSnapshot;
    m_snapshot = st.snapshot;
    FPrinterName = st.printerName;
    // Setting FdsPrinterName to the stored name lets loaded apply the stored snapshot whole when
    // that printer is installed; otherwise selectPrinter switches printers and only orientation,
    // paper and bin carry over.
    FdsPrinterName = st.printerName;
    FOrientation = st.landscape ? poLandscape : poPortrait;
    FPaperName = st.paperName;
    FPaperNumber = st.paperNumber;
    FBinNumber = st.binNumber;
    FDriverVersion = st.driverVersion;
    loaded();
}

// After loading: the stored printer when it is installed, else the default one, with the
// stored settings applied.
void TplSetPrinter::loaded()
{
    if (noPrinters())
        return;
    selectPrinter();
    restoreDevMode();
}

bool TplSetPrinter::SaveToFile(const QString &AFile) const
{
    // QSaveFile replaces the target only on commit, so a failed write leaves the old file; the
    // stream version is pinned so the encoding does not change with the Qt version.
    QSaveFile file(AFile);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    out.setVersion(QDataStream::Qt_6_4);
    const State st = saveState();
    out << QByteArray(fileMagic) << fileVersion << st.printerName << st.hasSnapshot << st.snapshot << st.landscape
        << st.paperName << qint32(st.paperNumber) << qint32(st.binNumber) << qint32(st.driverVersion);
    return out.status() == QDataStream::Ok && file.commit();
}

bool TplSetPrinter::LoadFromFile(const QString &AFile)
{
    QFile file(AFile);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return false;
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_6_4);
    QByteArray magic;
    qint32 version = 0, paperNumber = 0, binNumber = 0, driverVersion = 0;
    State st;
    in >> magic >> version;
    if (magic != fileMagic || version != fileVersion)
        return false;
    in >> st.printerName >> st.hasSnapshot >> st.snapshot >> st.landscape >> st.paperName >> paperNumber >> binNumber
        >> driverVersion;
    // The status is checked before anything is changed, so a truncated file leaves the component
    // as it was.
    if (in.status() != QDataStream::Ok)
        return false;
    st.paperNumber = paperNumber;
    st.binNumber = binNumber;
    st.driverVersion = driverVersion;
    loadState(st);
    return true;
}
