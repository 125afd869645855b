/*
 * Imports patients from a CSV file whose header columns the user maps to the patient fields
 * through thirteen combo lists. LoadCsvHeader fills every list from the file's first line, with
 * item 0 meaning no column, and FstrPath remembers which file filled them so that edtPathExit
 * reloads only a different file. On show, InitImport restores the last file, mapping and check
 * boxes from the IMPKANJA settings section. ImportPatients reads the file through TPatientRowCheck
 * and ImportPatientFile inside ErrorGuard::run, then either reports a row failure or saves the
 * settings and shows the rejected-row log.
 */
#include "masters/FrmImpKanjaU.h"
#include "ui_FrmImpKanjaU.h"

#include "components/controls/ShadoLbl.h"
#include "masters/FrmDspErrLogU.h"
#include "platform/core/CsvLine.h"
#include "platform/core/Log.h"
#include "platform/core/TextFile.h"
#include "platform/core/TextTrim.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/ErrorGuard.h"
#include "platform/widgets/UiHelpers.h"
#include "session/CommonU.h"
#include "session/Session.h"

#include <QFileInfo>
#include <QFocusEvent>
#include <QScopeGuard>
#include <optional>

namespace {

const QString kCaption = QStringLiteral("OVO2");
const QString kSection = QStringLiteral("IMPKANJA");
const QString kNotMapped = QStringLiteral("対象項目無し");

} // namespace

TFrmImpKanja::TFrmImpKanja(QWidget *parent) : TFrmOBaseDlg(parent), ui(new Ui::TFrmImpKanja)
{
    ui->setupUi(clientArea());
    slblTitle()->setText(QStringLiteral("患者CSV取込処理"));
    setFixedSize(sizeHint());
    // The order here fixes field n to list cmbFld[n], the FLDn+1 setting key and mapping[n].
    QComboBox *lists[PatientFieldCount] = {ui->cmbFld1,  ui->cmbFld2,  ui->cmbFld3, ui->cmbFld4, ui->cmbFld5,
                                           ui->cmbFld6,  ui->cmbFld7,  ui->cmbFld8, ui->cmbFld9, ui->cmbFld10,
                                           ui->cmbFld11, ui->cmbFld12, ui->cmbFld13};
    std::copy(std::begin(lists), std::end(lists), cmbFld);
    opdCsv.Title = QStringLiteral("患者インポート用ＣＳＶ指定");
    opdCsv.Filter = QStringLiteral("患者取込用ＣＳＶ (*.csv)|*.csv");
    // The filter catches the path edit's focus loss, which stands for leaving the field after
    // typing a path.
    ui->edtPath->installEventFilter(this);
    connect(ui->SpeedButton1, &QToolButton::clicked, this, &TFrmImpKanja::SpeedButton1Click);
    connect(ui->bbtnUpdate, &QPushButton::clicked, this, &TFrmImpKanja::bbtnUpdateClick);
    connect(ui->bbtnClose, &QPushButton::clicked, this, &QDialog::close);
}

TFrmImpKanja::~TFrmImpKanja() = default;

void TFrmImpKanja::FormShow()
{
    InitImport();
}

// Leaving the path edit for another control of the window; a message box or another
// window taking the focus is no leaving.
bool TFrmImpKanja::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->edtPath && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Focus lost to a message box or another window is not a leaving, so the warning that
        // edtPathExit itself shows cannot start it again.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            edtPathExit();
    }
    return TFrmOBaseDlg::eventFilter(watched, event);
}

void TFrmImpKanja::InitImport()
{
    FstrlLog.clear();
    // The lists start with only the not-mapped item, so a stored file that is gone leaves nothing
    // mapped.
    ResetLists({});
    QString file;
    ReadIniString(kSection, QStringLiteral("KANJAFILE"), file);
    if (!file.isEmpty() && QFileInfo(file).isFile()) {
        opdCsv.FileName = file;
        ui->edtPath->setText(file);
        // The header must be loaded before the indexes are restored, since they point into its
        // items; a stored index past the new list, e.g. 5 in a list of 4, falls back to 0.
        LoadCsvHeader(file);
        for (int n = 0; n < PatientFieldCount; ++n) {
            int index = 0;
            ReadIniInteger(kSection, QStringLiteral("FLD%1").arg(n + 1), index);
            cmbFld[n]->setCurrentIndex(index >= 0 && index < cmbFld[n]->count() ? index : 0);
        }
        int head = 0, upd = 0;
        ReadIniInteger(kSection, QStringLiteral("CBHEAD"), head);
        ReadIniInteger(kSection, QStringLiteral("CBUPD"), upd);
        // Only the stored value 1 checks a box; a missing key leaves 0 and the box unchecked.
        ui->cbHead->setChecked(head == 1);
        ui->cbUpd->setChecked(upd == 1);
        cmbFld[0]->setFocus();
        return;
    }
    ui->cbHead->setChecked(false);
    ui->cbUpd->setChecked(false);
    ui->edtPath->setFocus();
}

void TFrmImpKanja::ResetLists(const QStringList &columns)
{
    for (QComboBox *list : cmbFld) {
        list->clear();
        // Item 0 is the not-mapped entry, so CSV column k sits at index k+1 and Mapping passes
        // index 0 for an unmapped field.
        list->addItem(kNotMapped);
        list->addItems(columns);
        list->setCurrentIndex(0);
    }
}

void TFrmImpKanja::LoadCsvHeader(const QString &path)
{
    QString first;
    QStringList columns;
    try {
        TextFileReader file(path);
        // Only the first line is read; its columns name the list items whether or not it is a
        // header.
        file.readLine(first);
        SplitCsvLine(first, columns);
        if (columns.size() > TextFileReader::MaxColumns)
            throw TextFileRefused::tooManyColumns(1);
    } catch (const TextFileRefused &e) {
        // No patient file has such a line: the file is not taken, and no list fills up.
        RefuseFile(e);
        return;
    } catch (const std::runtime_error &e) {
        ErrorGuard::report(this, ErrorGuard::currentOperation(this), QString::fromUtf8(e.what()));
        return;
    }
    // A blank first line drops the path from the picker and the edit; FstrPath and the lists are
    // left as they were.
    if (trimBlanks(first).isEmpty()) {
        Dialogs::warning(this, AppTitle, QStringLiteral("空データです。"));
        opdCsv.FileName.clear();
        ui->edtPath->clear();
        return;
    }
    // FstrPath is set only after the header loaded, so a failed file is read again on the next
    // exit from the edit.
    ResetLists(columns);
    FstrPath = path;
}

void TFrmImpKanja::RefuseFile(const TextFileRefused &e)
{
    // Every trace of the file is dropped, so a later CheckInput finds no file and the import
    // cannot start on it.
    Log::failure(ErrorGuard::currentOperation(this), e.text());
    Dialogs::warning(this, kCaption, e.text());
    opdCsv.FileName.clear();
    FstrPath.clear();
    ui->edtPath->clear();
    ResetLists({});
}

void TFrmImpKanja::SpeedButton1Click()
{
    if (!opdCsv.Execute(this))
        return;
    ui->edtPath->setText(opdCsv.FileName);
    LoadCsvHeader(opdCsv.FileName);
}

void TFrmImpKanja::edtPathExit()
{
    const QString path = ui->edtPath->text();
    // Emptying the path clears the mapping as well, since it belonged to the old file.
    if (path.isEmpty()) {
        opdCsv.FileName.clear();
        FstrPath.clear();
        ResetLists({});
        return;
    }
    // The focus goes back to the edit; FstrPath and the lists keep the last good file.
    if (!QFileInfo(path).isFile()) {
        Dialogs::warning(this, kCaption, QStringLiteral("不正なパスです。"));
        ui->edtPath->setFocus();
        return;
    }
    if (path == FstrPath)
        return; // the same file keeps its mapping
    opdCsv.FileName = path;
    LoadCsvHeader(path);
}

TPatientMapping TFrmImpKanja::Mapping() const
{
    TPatientMapping mapping{};
    for (int n = 0; n < PatientFieldCount; ++n)
        mapping[n] = cmbFld[n]->currentIndex();
    return mapping;
}

bool TFrmImpKanja::CheckInput()
{
    // The test uses the picker's FileName, which is set by browsing, by a typed path that loaded,
    // or by the stored file, not the raw edit text.
    if (trimBlanks(opdCsv.FileName).isEmpty()) {
        Dialogs::warning(this, AppTitle, QStringLiteral("CSVファイルが指定されていません。"));
        return false;
    }
    // Fields 1, 3, 4 and 5 must be mapped; the first unmapped one gets the focus.
    for (QComboBox *required : {ui->cmbFld1, ui->cmbFld3, ui->cmbFld4, ui->cmbFld5}) {
        if (required->currentIndex() == 0) {
            Dialogs::warning(this, kCaption, QStringLiteral("必須項目未選択です。項目を選択してください。"));
            required->setFocus();
            return false;
        }
    }
    return true;
}

void TFrmImpKanja::bbtnUpdateClick()
{
    if (!CheckInput())
        return;
    if (!Dialogs::question(this, kCaption, QStringLiteral("取り込みを行います。よろしいですか？"),
                           Dialogs::Icon::Information))
        return;
    ImportPatients();
}

void TFrmImpKanja::ImportPatients()
{
    FstrlLog.clear();
    std::optional<TextFileReader> file;
    try {
        file.emplace(ui->edtPath->text());
    } catch (const TextFileRefused &e) {
        RefuseFile(e);
        return;
    } catch (const std::runtime_error &e) {
        ErrorGuard::report(this, ErrorGuard::currentOperation(this), QString::fromUtf8(e.what()));
        return;
    }
    // The check lives outside the guarded call, so its log and failure can be read even after the
    // write failed.
    TPatientRowCheck check(ui->cbHead->isChecked(), Mapping());
    // The rows are checked as the file is read and gathered in the transaction; they are
    // written at its end. The window keeps painting its progress and takes no input meanwhile.
    const bool written =
        ErrorGuard::run(this, &db(),
                        [&] {
                            CursorGuard writing;
                            // The bar is hidden on both a normal end and a throw.
                            const auto hideBar = qScopeGuard([this] { ui->pgbSts->hide(); });
                            BusyProgress progress(ui->pgbSts);
                            const int header = ui->cbHead->isChecked() ? 1 : 0;
                            // With a header the first line is not counted: 101 lines give a range
                            // of 100 and the position is read minus 1; max keeps an empty file at
                            // 0.
                            progress.start(int(std::max<qint64>(file->lineCount() - header, 0)));
                            ImportPatientFile(db(), *file, check, ui->cbUpd->isChecked(), session().LoginUserID,
                                              [&](qint64 read) { progress.setPosition(int(read - header)); });
                        },
                        {kCaption, QStringLiteral("更新に失敗しました。")});
    // The log is taken even when writing failed, so rows rejected before the failure stay listed.
    FstrlLog = check.log();
    if (!written)
        return;
    // A row shorter than a mapped column ended the import before anything was written.
    if (!check.failure().isEmpty()) {
        ErrorGuard::report(this, ErrorGuard::currentOperation(this), check.failure());
        return;
    }
    // The file, mapping and boxes are remembered only after a complete import.
    SaveSettings();

    if (FstrlLog.isEmpty()) {
        Dialogs::information(this, kCaption, QStringLiteral("取込終了しました。"));
        return;
    }
    Dialogs::warning(this, kCaption, QStringLiteral("取込時にエラーがありました。エラーログを表示します。"));
    TFrmDspErrLog errors(this);
    errors.set_SAVEFLG(true);
    errors.set_ERRLOG(FstrlLog);
    errors.exec();
}

void TFrmImpKanja::SaveSettings()
{
    WriteIniString(kSection, QStringLiteral("KANJAFILE"), ui->edtPath->text());
    for (int n = 0; n < PatientFieldCount; ++n)
        WriteIniInteger(kSection, QStringLiteral("FLD%1").arg(n + 1), cmbFld[n]->currentIndex());
    WriteIniInteger(kSection, QStringLiteral("CBHEAD"), ui->cbHead->isChecked() ? 1 : 0);
    WriteIniInteger(kSection, QStringLiteral("CBUPD"), ui->cbUpd->isChecked() ? 1 : 0);
}

void ShowImpKanja(QWidget *owner)
{
    // The window lives on the stack and is destroyed when exec returns.
    TFrmImpKanja frm(owner);
    frm.exec();
}
