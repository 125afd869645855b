#include "masters/FrmBackUpU.h"
#include "ui_FrmBackUpU.h"

#include "components/controls/ShadoLbl.h"
#include "platform/core/Clock.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/ErrorGuard.h"
#include "platform/widgets/FileDialog.h"
#include "session/CommonU.h"

#include <QFile>
#include <QFileInfo>
#include <QPushButton>

namespace {

const QString kCaption = QStringLiteral("バックアップ");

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
    setControls({ui->edtServer, ui->edtDb, ui->edtPort, ui->edtUser, ui->edtPass, ui->edtExePath, ui->cbPostVer,
                 bbtnBackUp, ui->lblProgress});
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
    LoadConnectionSettings(QStringLiteral("PGDUMP"));
    OfferInstalledProgram(QStringLiteral("pg_dump"));
    QString outPath = ui->edtOutPath->text();
    if (ReadIniString(QStringLiteral("BACKUP"), QStringLiteral("OUTPATH"), outPath))
        ui->edtOutPath->setText(outPath);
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
    SaveConnectionSettings(QStringLiteral("PGDUMP"));
    WriteIniString(QStringLiteral("BACKUP"), QStringLiteral("OUTPATH"), ui->edtOutPath->text());
    Dialogs::information(this, kCaption, QStringLiteral("設定保存しました。"));
}

bool TFrmBackUp::CheckInput()
{
    if (!CheckConnectionInput(kCaption, QStringLiteral("pg_dump.exeが未指定です。"),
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
    WritePgPass();
    const QString BackupFile = BackupFilePath(ui->edtOutPath->text(), Clock::current().serverNow());
    const QStringList arguments = PgDumpArguments(Connection(), BackupFile, ui->cbPostVer->isChecked());

    RunningGuard running(this);
    // The file's growth is the progress, and a sign that pg_dump is still at work.
    Child().progress = [&] { return QFileInfo(BackupFile).size(); };
    Child().onProgress = [this](qint64 bytes) {
        ShowProgress(QStringLiteral("バックアップ中… %L1 KB").arg((bytes + 1023) / 1024));
    };
    ShowProgress(QStringLiteral("バックアップ中…"));
    const ChildResult result = RunClient(arguments);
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
    ErrorGuard::reportOwnWords(this, {kCaption, QStringLiteral("バックアップに失敗しました。")}, failure);
}

void ShowBackUp(QWidget *owner)
{
    TFrmBackUp frm(owner);
    frm.exec();
}
