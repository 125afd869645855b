#include "masters/FrmBackUpU.h"
#include "ui_FrmBackUpU.h"

#include "components/controls/ShadoLbl.h"
#include "platform/core/Clock.h"
#include "platform/core/TextTrim.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/ErrorGuard.h"
#include "platform/widgets/FileDialog.h"
#include "session/CommonU.h"
#include "session/Session.h"
#include "session/UntDM.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString kCaption = QStringLiteral("バックアップ");
const QString kSection = QStringLiteral("BACKUP");
// The password lives in the desktop keyring; only where none answers does it stay in the
// user-only settings file.
const QString kPassSecret = QStringLiteral("BACKUP/PASS");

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
    LoadConnectionSettings();
    LoadProgramSettings(QStringLiteral("PGDUMP"));
    OfferInstalledProgram(QStringLiteral("pg_dump"));
    QString outPath = ui->edtOutPath->text();
    if (ReadIniString(kSection, QStringLiteral("OUTPATH"), outPath))
        ui->edtOutPath->setText(outPath);
}

void TFrmBackUp::LoadConnectionSettings()
{
    const auto load = [](const QString &key, QLineEdit *edit) {
        QString value = edit->text();
        if (ReadIniString(kSection, key, value))
            edit->setText(value);
    };
    load(QStringLiteral("SERVER"), ui->edtServer);
    load(QStringLiteral("DB"), ui->edtDb);
    load(QStringLiteral("PORT"), ui->edtPort);
    load(QStringLiteral("USER"), ui->edtUser);
    if (ui->edtDb->text().isEmpty())
        ui->edtDb->setText(QStringLiteral("postgres"));
    if (ui->edtPort->text().isEmpty())
        ui->edtPort->setText(QStringLiteral("5432"));
    // Unless told otherwise, pg_dump logs in as the program itself does: the application's
    // user, who needs no rights beyond the schema.
    if (ui->edtUser->text().isEmpty() && session().dmMAIN && db().isOpen())
        ui->edtUser->setText(db().user());
    QString pass = ui->edtPass->text();
    ReadSecretSetting(kSection, QStringLiteral("PASS"), kPassSecret, pass);
    ui->edtPass->setText(pass);
}

void TFrmBackUp::SaveConnectionSettings()
{
    WriteIniString(kSection, QStringLiteral("SERVER"), ui->edtServer->text());
    WriteIniString(kSection, QStringLiteral("DB"), ui->edtDb->text());
    WriteIniString(kSection, QStringLiteral("PORT"), ui->edtPort->text());
    WriteIniString(kSection, QStringLiteral("USER"), ui->edtUser->text());
    WriteSecretSetting(kSection, QStringLiteral("PASS"), kPassSecret, ui->edtPass->text());
}

bool TFrmBackUp::CheckConnectionInput()
{
    // In the order of the checks, each field with its message when left blank; the port
    // must also be a number.
    const QList<QPair<QLineEdit *, QString>> required{{ui->edtServer, QStringLiteral("サーバー名が未入力です。")},
                                                      {ui->edtDb, QStringLiteral("DataBaseが未入力です。")},
                                                      {ui->edtPort, QStringLiteral("Portが未入力です。")},
                                                      {ui->edtUser, QStringLiteral("ユーザーIDが未入力です。")},
                                                      {ui->edtPass, QStringLiteral("パスワードが未入力です。")}};
    for (const auto &[field, message] : required) {
        if (trimBlanks(field->text()).isEmpty()) {
            refuse(kCaption, field, message);
            return false;
        }
        if (field == ui->edtPort && !IsIntegerText(field->text())) {
            refuse(kCaption, field, QStringLiteral("Portが数値以外です。"));
            return false;
        }
    }
    return true;
}

TPgConnection TFrmBackUp::Connection() const
{
    return {trimBlanks(ui->edtServer->text()), trimBlanks(ui->edtPort->text()), trimBlanks(ui->edtDb->text()),
            trimBlanks(ui->edtUser->text()), trimBlanks(ui->edtPass->text())};
}

void TFrmBackUp::WritePgPass()
{
    AddPgPassEntry(PgPassFilePath(), Connection());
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
    SaveConnectionSettings();
    SaveProgramSettings(QStringLiteral("PGDUMP"));
    WriteIniString(kSection, QStringLiteral("OUTPATH"), ui->edtOutPath->text());
    Dialogs::information(this, kCaption, QStringLiteral("設定保存しました。"));
}

bool TFrmBackUp::CheckInput()
{
    if (!CheckConnectionInput()
        || !CheckProgramInput(kCaption, QStringLiteral("pg_dump.exeが未指定です。"),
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
