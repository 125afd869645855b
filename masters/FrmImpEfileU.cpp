/*
 * Reads a tab-separated E-file line by line and stores the inpatient-fee days it names, inside one
 * transaction held under a write lock. bbtnUpdateClick checks the path through CheckInput, then
 * ImportEfile opens the transaction and ImportFile opens the file and the progress bar before
 * handing the lines to ImportLines. ImportLines splits each line with SplitTabLine, has
 * DeleteMonth clear the month of the first line, turns fee lines into TEfileFeeLine through
 * ReadFeeLine and gathers them in a FeeDayStore import that stores them after the last line.
 * Faults in the file become TEfileError, whose kind heads the failure report. The addend read at
 * FormShow is kept as text, so closing writes it only when the field was changed.
 */
#include "masters/FrmImpEfileU.h"
#include "ui_FrmImpEfileU.h"

#include "components/controls/ShadoLbl.h"
#include "data/FeeDayStore.h"
#include "data/SystemStore.h"
#include "data/WriteLocks.h"
#include "platform/core/DbError.h"
#include "platform/core/TextFile.h"
#include "platform/core/TextTrim.h"
#include "platform/core/TransactionScope.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/ErrorGuard.h"
#include "platform/widgets/UiHelpers.h"
#include "session/CommonU.h"
#include "session/Session.h"

#include <QFileInfo>
#include <QPushButton>
#include <algorithm>
#include <optional>
#include <stdexcept>

TFrmImpEfile *FrmImpEfile = nullptr;

namespace {

const QString MsgCaption = QStringLiteral("Eファイル取込");
const QString DateFormat = QStringLiteral("yyyyMMdd");

// The fields of an E-file line that the import reads (counted from 0).
enum EfileField {
    FieldDataId = 1, // data identification number: patient number plus the addend
    FieldDataClass = 4, // 90 and 92 are the inpatient-fee lines
    FieldReceiptCode = 7,
    FieldDate = 17, // "yyyymmdd"
    FieldWard = 21,
};
// The ward is the highest field the import reads, so a fee line needs 22 fields; shorter lines are
// skipped by ReadFeeLine.
const int FieldsNeeded = FieldWard + 1;

// Something in the file that the import cannot use. kind names the sort of fault; the
// failure report shows it above the text.
class TEfileError : public std::runtime_error {
public:
    // what() carries the same text as UTF-8, so a handler that only knows std::runtime_error still
    // shows the message.
    TEfileError(const QString &kind, const QString &text)
        : std::runtime_error(text.toStdString()), m_kind(kind), m_text(text)
    { }
    QString kind() const { return m_kind; }
    QString text() const { return m_text; }

private:
    QString m_kind;
    QString m_text;
};

const QString ConvertError = QStringLiteral("ConvertError");
const QString RangeError = QStringLiteral("RangeError");
const QString FileError = QStringLiteral("FileError");

// The index counts from 0 and the label from 1: index 0 gives "1行目: ".
QString lineLabel(int index)
{
    return QString::number(index + 1) + QStringLiteral("行目: ");
}

// The field is trimmed before parsing, but the message quotes it untrimmed, so stray blanks stay
// visible to the user.
qint64 toInt64(const QString &field, int index, const QString &what)
{
    bool ok = false;
    const qint64 value = trimBlanks(field).toLongLong(&ok);
    if (!ok)
        throw TEfileError(ConvertError,
                          lineLabel(index) + what + QStringLiteral("「") + field
                              + QStringLiteral("」は整数ではありません。"));
    return value;
}

int toInteger(const QString &field, int index, const QString &what)
{
    bool ok = false;
    const int value = trimBlanks(field).toInt(&ok);
    if (!ok)
        throw TEfileError(ConvertError,
                          lineLabel(index) + what + QStringLiteral("「") + field
                              + QStringLiteral("」は整数ではありません。"));
    return value;
}

// A fee day must name a real calendar day: the server would turn a short or empty text
// into some other day and the fee day would be stored on it.
QString checkedDay(const QString &day, int index)
{
    // The length and digit test runs first, so the number lambda only ever parses digit runs;
    // "2024131" (seven digits) fails here and "20240230" fails at QDate::isValid.
    const bool digits =
        day.size() == 8 && std::all_of(day.cbegin(), day.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    // Read by hand: the general date parser would take most of the import's time.
    const auto number = [&](int from, int length) { return QStringView(day).mid(from, length).toInt(); };
    if (!digits || !QDate(number(0, 4), number(4, 2), number(6, 2)).isValid())
        throw TEfileError(ConvertError,
                          lineLabel(index) + QStringLiteral("日付「") + day
                              + QStringLiteral("」は正しい日付ではありません。"));
    return day;
}

// The next line of the file; a file that cannot be read is the import's own failure.
bool readLine(TextFileReader &file, QString &line)
{
    try {
        return file.readLine(line);
    } catch (const std::runtime_error &e) {
        // A read failure inside the loop is reported with the FileError kind instead of the
        // generic "Exception" heading.
        throw TEfileError(FileError, QString::fromUtf8(e.what()));
    }
}

} // namespace

TFrmImpEfile::TFrmImpEfile(QWidget *parent) : TFrmOBase(parent), ui(new Ui::TFrmImpEfile), opdE(TFileDialog::Open)
{
    ui->setupUi(clientArea());
    slblTitle()->setText(QStringLiteral("Ｅファイル取込処理"));

    ui->nedtAdd->setFigure(0);
    ui->nedtAdd->setMax(9000000000.0L);
    opdE.Title = QStringLiteral("Eファイル指定");
    opdE.Filter = QStringLiteral("Eファイル指定 (*.txt)|*.txt");

    auto *bbtnUpdate = new QPushButton(QStringLiteral("　取　込"));
    bbtnUpdate->setObjectName(QStringLiteral("bbtnUpdate"));
    bbtnUpdate->setFixedSize(105, 35);
    bbtnUpdate->setAutoDefault(false);
    addBottomButton(bbtnUpdate);

    setFixedSize(570, 323);
    connect(bbtnUpdate, &QPushButton::clicked, this, &TFrmImpEfile::bbtnUpdateClick);
    connect(ui->SpeedButton1, &QToolButton::clicked, this, &TFrmImpEfile::SpeedButton1Click);
}

TFrmImpEfile::~TFrmImpEfile() = default;

// Example: "a\tb\t" gives ["a","b"] and "a\t\t" gives ["a",""]; only the one trailing empty field
// is dropped.
void TFrmImpEfile::SplitTabLine(const QString &line, QStringList &fields)
{
    fields.clear();
    if (line.isEmpty())
        return;
    fields = line.split(u'\t');
    if (line.endsWith(u'\t'))
        fields.removeLast();
}

bool TFrmImpEfile::ReadFeeLine(const QStringList &fields, int index, TEfileFeeLine &fee)
{
    // The size test comes before any field is read, so at() below never goes out of range.
    if (fields.size() < FieldsNeeded)
        return false;
    const int dataClass = toInteger(fields.at(FieldDataClass), index, QStringLiteral("データ区分"));
    if (dataClass != 90 && dataClass != 92)
        return false;
    bool codeOk = false;
    // Unlike the data id and the date, an unreadable receipt code does not stop the import; the
    // line is kept with code 0.
    fee.receiptCode = trimBlanks(fields.at(FieldReceiptCode)).toInt(&codeOk);
    if (!codeOk)
        fee.receiptCode = 0;
    fee.dataId = toInt64(fields.at(FieldDataId), index, QStringLiteral("データ識別番号"));
    fee.day = checkedDay(trimBlanks(fields.at(FieldDate)), index);
    fee.ward = trimBlanks(fields.at(FieldWard));
    return true;
}

void TFrmImpEfile::FormShow()
{
    InitQueries();
}

void TFrmImpEfile::InitQueries()
{
    // A customer type of 2 later makes ImportLines map data ids through the store instead of
    // subtracting the addend.
    intCust = SystemStore::ReadCustomerType(db());
    // The raw text is kept for SaveAddValue to compare against on close.
    FShownAddend = SystemStore::ReadEfileAddend(db());
    // Only this window writes the value, always as integer text; anything else counts as 0.
    bool ok = false;
    const qint64 addend = trimBlanks(FShownAddend).toLongLong(&ok);
    ui->nedtAdd->setAsInt64(ok ? addend : 0);
}

void TFrmImpEfile::SpeedButton1Click()
{
    if (opdE.Execute(this))
        ui->edtPathE->setText(opdE.FileName);
}

bool TFrmImpEfile::CheckInput()
{
    const QString path = ui->edtPathE->text();
    auto refuse = [this](const QString &text) {
        Dialogs::warning(this, AppTitle, text);
        return false;
    };
    if (trimBlanks(path).isEmpty())
        return refuse(QStringLiteral("Eファイルが指定されていません。"));
    if (!QFileInfo(path).isFile())
        return refuse(QStringLiteral("指定されたEファイルが存在しません。"));
    // The name starts after the last backslash, slash or colon; with none of them lastIndexOf
    // gives -1 and the name starts at 0. Example: "C:\data\En0401.txt" takes "En" from index 8.
    const qsizetype slash = std::max({path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'), path.lastIndexOf(u':')});
    if (path.mid(slash + 1, 2) != QStringLiteral("En"))
        return refuse(QStringLiteral("Eファイル名が不正です。（頭がEn以外のファイル）"));
    return true;
}

void TFrmImpEfile::bbtnUpdateClick()
{
    if (!CheckInput())
        return;
    // The import button is created in the constructor without a member, so it is found again by
    // its object name.
    auto *bbtnUpdate = findChild<QPushButton *>(QStringLiteral("bbtnUpdate"));
    bool imported = false;
    {
        CursorGuard wait;
        // Both buttons stay disabled while the import runs, so no second import or close can start
        // before it ends; on failure the status text stays as ImportFile left it.
        bbtnUpdate->setEnabled(false);
        bbtnClose()->setEnabled(false);
        imported = ImportEfile();
        if (imported) {
            ui->lblMsg->clear();
            Dialogs::information(this, MsgCaption, QStringLiteral("正常に終了しました。"));
        }
    }
    bbtnUpdate->setEnabled(true);
    bbtnClose()->setEnabled(true);
}

bool TFrmImpEfile::DeleteMonth(const QString &date)
{
    // Database errors get the standard database wording; any other exception is shown with its own
    // text after a fixed prefix.
    const auto describe = [](const std::exception &e) {
        if (const auto *db = dynamic_cast<const DbError *>(&e))
            return ErrorGuard::databaseErrorText(db->text());
        return QStringLiteral("予期せぬエラーが発生しました。エラー内容: ") + QString::fromUtf8(e.what());
    };
    return ErrorGuard::run(this, &db(),
                           [&] {
                               const int year = toInteger(date.left(4), 0, QStringLiteral("年"));
                               const int month = toInteger(date.mid(4, 2), 0, QStringLiteral("月"));
                               const QDate first(year, month, 1);
                               if (!first.isValid())
                                   throw TEfileError(ConvertError,
                                                     lineLabel(0) + QStringLiteral("日付「") + date
                                                         + QStringLiteral("」の年月は正しくありません。"));
                               // One month forward, one day back gives the month's last day, so
                               // February ends on the 28th or 29th as the year requires.
                               const QDate last = first.addMonths(1).addDays(-1);
                               FeeDayStore::DeleteDays(db(), first.toString(DateFormat), last.toString(DateFormat));
                           },
                           {QString(), describe});
}

bool TFrmImpEfile::ImportEfile()
{
    // The kind of the failure above its text.
    const auto describe = [](const std::exception &e) {
        if (const auto *db = dynamic_cast<const DbError *>(&e))
            return QStringLiteral("DbError\r\n") + db->text();
        if (const auto *file = dynamic_cast<const TEfileError *>(&e))
            return file->kind() + QStringLiteral("\r\n") + file->text();
        return QStringLiteral("Exception\r\n") + QString::fromUtf8(e.what());
    };
    return ErrorGuard::run(this, &db(),
                           [&] {
                               TransactionScope transaction(db());
                               // One import at a time: a second PC importing the same month waits, then replaces
                               // the month as a whole instead of meeting the first one's days half-way.
                               LockForTransaction(db(), WriteLock::FeeDayImport, 0);
                               ImportFile(ui->edtPathE->text());
                               // The bar is hidden only on success; a throw leaves commit
                               // unreached.
                               ui->pgbSts->hide();
                               transaction.commit();
                           },
                           {MsgCaption, describe});
}

// The import inside its transaction, with the status line and the progress bar.
void TFrmImpEfile::ImportFile(const QString &path)
{
    BusyProgress progress(ui->pgbSts);
    ui->lblMsg->setText(QStringLiteral("Ｅファイル読込中"));
    progress.keepPainting();
    // Held in an optional so only the opening sits in the try; later errors keep their own kind.
    std::optional<TextFileReader> file;
    try {
        file.emplace(path);
    } catch (const std::runtime_error &e) {
        throw TEfileError(FileError, QString::fromUtf8(e.what()));
    }
    // The range is the file's line count and ImportLines reports i + 1 for every line, blank ones
    // included, so the bar reaches its end.
    progress.start(int(file->lineCount()));
    ImportLines(
        db(), *file, static_cast<qint64>(ui->nedtAdd->value()), intCust == 2,
        [&](int linesRead) { progress.setPosition(linesRead); },
        [this](const QString &date) { return DeleteMonth(date); });
}

void TFrmImpEfile::ImportLines(DbConnection &connection, TextFileReader &file, qint64 addend, bool mapDataIds,
                               const std::function<void(int)> &progress,
                               const std::function<bool(const QString &)> &deleteMonth)
{
    FeeDayStore::TImport import(connection, mapDataIds);
    QString line;
    QStringList fields;
    // i counts every physical line, blank ones too, so line labels match the file.
    for (int i = 0; readLine(file, line); ++i) {
        if (progress)
            progress(i + 1);
        if (trimBlanks(line).isEmpty())
            continue;
        SplitTabLine(line, fields);
        // The column limit is checked before any field is used, so an oversized line is refused
        // with FileError.
        if (fields.size() > TextFileReader::MaxColumns)
            throw TEfileError(FileError, TextFileRefused::tooManyColumns(i + 1).text());
        // The month of the first line is replaced as a whole.
        if (i == 0) {
            // This test comes before ReadFeeLine, so a first line too short to hold a date is a
            // RangeError rather than a skipped line.
            if (fields.size() <= FieldDate)
                throw TEfileError(RangeError, lineLabel(i) + QStringLiteral("日付の項目（18番目）がありません。"));
            // DeleteMonth has already reported its failure; SilentAbort ends the import without a
            // second report, and the commit is never reached.
            if (!deleteMonth(fields.at(FieldDate)))
                throw SilentAbort();
        }
        TEfileFeeLine fee;
        if (!ReadFeeLine(fields, i, fee))
            continue;
        qint64 patient = fee.dataId; // mapped to the patient number as the days are stored
        // Example: data id 1000012345 with addend 1000000000 gives patient 12345; the subtraction
        // throws only when the result leaves the 64-bit range.
        if (!mapDataIds && __builtin_sub_overflow(fee.dataId, addend, &patient)) // no 64-bit patient number
            throw TEfileError(RangeError,
                              lineLabel(i) + QStringLiteral("データ識別番号「") + QString::number(fee.dataId)
                                  + QStringLiteral("」から加算数値を引けません。"));
        import.add({patient, fee.day, fee.receiptCode, fee.ward});
    }
    import.store();
}

void TFrmImpEfile::bbtnCloseClick()
{
    // The base class closes the window first; the addend is saved after.
    TFrmOBase::bbtnCloseClick();
    SaveAddValue();
}

// The addend is stored over the value this window showed; unchanged, nothing is written,
// so that closing never takes back another PC's change.
bool TFrmImpEfile::SaveAddValue()
{
    const QString addend = QString::number(static_cast<qint64>(ui->nedtAdd->value()));
    // Example: with no stored row the shown text is empty, so even an untouched field showing 0
    // gives "0" and is written once.
    if (addend == FShownAddend)
        return true;
    return ErrorGuard::run(this, &db(), [&] { SystemStore::SaveEfileAddend(db(), FShownAddend, addend); },
                           {AppTitle, QStringLiteral(" 加算数値の登録に失敗しました。")});
}

void ShowEfileImport(QWidget *owner)
{
    // The global points at the window only while exec runs and is reset after deletion.
    FrmImpEfile = new TFrmImpEfile(owner);
    FrmImpEfile->exec();
    delete FrmImpEfile;
    FrmImpEfile = nullptr;
}
