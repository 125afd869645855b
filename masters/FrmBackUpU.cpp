#include "masters/FrmBackUpU.h"
#include "ui_FrmBackUpU.h"

#include "components/controls/ShadoLbl.h"
#include "platform/core/Clock.h"
#include "platform/core/IniFile.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/ErrorGuard.h"
#include "platform/widgets/FileDialog.h"
#include "session/CommonU.h"
#include "session/Session.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

namespace {

const QString kCaption = QStringLiteral("バックアップ");
const QString kSection = QStringLiteral("BACKUP");
// Where earlier versions kept the backup's password.

} // namespace

TFrmBackUp::TFrmBackUp(QWidget *parent)
    : TFrmPgClient(parent), ui(new Ui::TFrmBackUp),
      bbtnBackUp(BandButton(QStringLiteral("　実　行"), QStringLiteral("bbtnBackUp"))),
      bbtnParamSave(BandButton(QStringLiteral("　保　存"), QStringLiteral("bbtnParamSave")))
{
    ui->setupUi(clientArea());
    slblTitle()->setText(QStringLiteral("データベースバックアップ"));
    addBottomButton(bbtnBackUp);
    addBottomButton(bbtnParamSave);
    setFixedSize(509, 403);
    setControls({ui->edtExePath, ui->cbPostVer, bbtnBackUp, ui->lblProgress});
    connect(ui->epbExePath, &QToolButton::clicked, this, &TFrmBackUp::epbExePathClick);
    connect(ui->spbOutPath, &QToolButton::clicked, this, &TFrmBackUp::spbOutPathClick);
    connect(bbtnParamSave, &QPushButton::clicked, this, &TFrmBackUp::bbtnParamSaveClick);
    connect(bbtnBackUp, &QPushButton::clicked, this, &TFrmBackUp::bbtnBackUpClick);
}

TFrmBackUp::~TFrmBackUp() = default;

void TFrmBackUp::FormShow()
{
    LoadSettings();
}

void TFrmBackUp::LoadSettings()
{
    LoadProgramSettings(QStringLiteral("PGDUMP"));
    OfferInstalledProgram(QStringLiteral("pg_dump"));
    QString outPath = ui->edtOutPath->text();
    if (ReadIniString(kSection, QStringLiteral("OUTPATH"), outPath))
        ui->edtOutPath->setText(outPath);
    ForgetStoredConnection();
    ShowTarget();
}

void TFrmBackUp::ShowTarget()
{
    ui->edtDataSource->setText(session().DBSource);
    ErrorGuard::run(this, &db(), [&] {
        const TPgConnection target = ProgramConnection(session().DBSource, db());
        ui->edtServer->setText(target.server);
        ui->edtPort->setText(target.port);
        ui->edtDb->setText(target.database);
        ui->edtUser->setText(target.user);
    });
}

// An earlier version kept the backup's own connection in the settings file (its password there
// or in the keyring) and in the password file handed to pg_dump. The keyring is not asked: an
// entry it holds stays unused, and a ward PC never meets its prompts.
void TFrmBackUp::ForgetStoredConnection()
{
    QFile::remove(GetAppDataPath() + QStringLiteral("/postgresql/pgpass.conf"));
    IniFile settings(SettingsFilePath());
    const QStringList keys{QStringLiteral("SERVER"), QStringLiteral("DB"), QStringLiteral("PORT"),
                           QStringLiteral("USER"), QStringLiteral("PASS")};
    QString value;
    for (const QString &key : keys)
        if (settings.readString(kSection, key, value))
            settings.deleteKey(kSection, key);
}

void TFrmBackUp::epbExePathClick()
{
    TFileDialog opdExe(TFileDialog::Open);
    opdExe.Title = QStringLiteral("pg_dump.exe指定");
    opdExe.Filter = QStringLiteral("pg_dump|pg_dump");
    if (opdExe.Execute(this))
        ui->edtExePath->setText(opdExe.FileName);
}

void TFrmBackUp::spbOutPathClick()
{
    TFileDialog folder(TFileDialog::Folder);
    folder.InitialDir = FstrOutPath;
    if (!folder.Execute(this))
        return;
    QString path = folder.FileName;
    if (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    FstrOutPath = path;
    ui->edtOutPath->setText(path);
}

void TFrmBackUp::bbtnParamSaveClick()
{
    SaveProgramSettings(QStringLiteral("PGDUMP"));
    WriteIniString(kSection, QStringLiteral("OUTPATH"), ui->edtOutPath->text());
    Dialogs::information(this, kCaption, QStringLiteral("設定保存しました。"));
}

bool TFrmBackUp::CheckInput()
{
    if (!CheckProgramInput(kCaption, QStringLiteral("pg_dump.exeが未指定です。"),
                           QStringLiteral("pg_dump.exeの指定が間違っています。")))
        return false;
    if (ui->edtOutPath->text().isEmpty()) {
        refuse(kCaption, ui->edtOutPath, QStringLiteral("バックアップ保存先を指定してください。"));
        return false;
    }
    if (!QFileInfo(ui->edtOutPath->text() + u'/').isDir()) {
        refuse(kCaption, ui->edtOutPath, QStringLiteral("バックアップ保存先が存在しません。"));
        return false;
    }
    return true;
}

void TFrmBackUp::bbtnBackUpClick()
{
    if (!CheckInput())
        return;
    if (!Dialogs::question(this, kCaption, QStringLiteral("実行してよろしいですか？"), Dialogs::Icon::Information))
        return;
    RunBackup();
}

void TFrmBackUp::RunBackup()
{
    const ErrorGuard::OwnWords failed{kCaption, QStringLiteral("バックアップに失敗しました。")};
    TPgConnection target;
    std::optional<TPgPassFile> passFile;
    const bool prepared = ErrorGuard::run(
        this, &db(),
        [&] {
            target = ProgramConnection(session().DBSource, db());
            // A connection without a password of its own had it from libpq's password file,
            // where pg_dump finds it too.
            if (!target.password.isEmpty())
                passFile.emplace(target);
        },
        failed);
    if (!prepared)
        return;
    const QString BackupFile = BackupFilePath(ui->edtOutPath->text(), Clock::current().serverNow());
    const QStringList arguments = PgDumpArguments(target, BackupFile, ui->cbPostVer->isChecked());

    RunningGuard running(this);
    // The file's growth is the progress, and a sign that pg_dump is still at work.
    Child().progress = [&] { return QFileInfo(BackupFile).size(); };
    Child().onProgress = [this](qint64 bytes) {
        ShowProgress(QStringLiteral("バックアップ中… %L1 KB").arg((bytes + 1023) / 1024));
    };
    ShowProgress(QStringLiteral("バックアップ中…"));
    const ChildResult result = RunClient(arguments, passFile ? passFile->path() : QString());
    passFile.reset();
    Child().progress = nullptr;
    Child().onProgress = nullptr;
    const QString failure = PgClientFailure(result);
    if (failure.isEmpty()) {
        Dialogs::information(this, kCaption, QStringLiteral("バックアップ終了しました。"));
        return;
    }
    // What pg_dump left behind is no backup; it must not be taken for one.
    QFile::remove(BackupFile);
    if (result.stopped) {
        Dialogs::information(this, kCaption, QStringLiteral("バックアップを中止しました。"));
        return;
    }
    ErrorGuard::reportOwnWords(this, failed, failure);
}

void ShowBackUp(QWidget *owner)
{
    TFrmBackUp frm(owner);
    frm.exec();
}
