#include "FrmRestoreU.h"
#include "ui_FrmRestoreU.h"

#include "CommonU.h"
#include "DbQuery.h"
#include "Dialogs.h"
#include "ShadoLbl.h"
#include "TextTrim.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>

namespace {

const QString kCaption = QStringLiteral("OVO2");

void execCommon(const QString &sql)
{
    CommonQuery->clear();
    CommonQuery->add(sql);
    CommonQuery->execSQL();
}

} // namespace

TFrmRestore::TFrmRestore(QWidget *parent)
    : TFrmPgClient(parent), ui(new Ui::TFrmRestore),
      bbtnBackUp(BandButton(QStringLiteral("　実　行"), QStringLiteral("bbtnBackUp"))),
      bbtnParamSave(BandButton(QStringLiteral("　保　存"), QStringLiteral("bbtnParamSave")))
{
    ui->setupUi(clientArea());
    slblTitle()->setText(QStringLiteral("データベースリストア"));
    addBottomButton(bbtnBackUp);
    addBottomButton(bbtnParamSave);
    setFixedSize(509, 339);
    setControls({ui->edtServer, ui->edtDb, ui->edtPort, ui->edtUser, ui->edtPass, ui->edtExePath,
                 ui->cbPostVer, bbtnBackUp});
    connect(ui->epbExePath, &QToolButton::clicked, this, &TFrmRestore::epbExePathClick);
    connect(ui->SpeedButton1, &QToolButton::clicked, this, &TFrmRestore::SpeedButton1Click);
    connect(bbtnParamSave, &QPushButton::clicked, this, &TFrmRestore::bbtnParamSaveClick);
    connect(bbtnBackUp, &QPushButton::clicked, this, &TFrmRestore::bbtnBackUpClick);
}

TFrmRestore::~TFrmRestore() = default;

void TFrmRestore::showEvent(QShowEvent *event)
{
    TFrmPgClient::showEvent(event);
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TFrmRestore::FormShow()
{
    LoadSettings();
}

void TFrmRestore::LoadSettings()
{
    LoadConnectionSettings(QStringLiteral("PGRESTORE"));
}

void TFrmRestore::epbExePathClick()
{
    QFileDialog opdExe(this, QStringLiteral("pg_restore.exe指定"));
    opdExe.setObjectName(QStringLiteral("opdExe"));
    opdExe.setFileMode(QFileDialog::ExistingFile);
    opdExe.setNameFilter(QStringLiteral("pg_restore (pg_restore)"));
    if (opdExe.exec() == QDialog::Accepted && !opdExe.selectedFiles().isEmpty())
        ui->edtExePath->setText(opdExe.selectedFiles().constFirst());
}

void TFrmRestore::SpeedButton1Click()
{
    QFileDialog opdFile(this, QStringLiteral("バックアップファイル指定"));
    opdFile.setObjectName(QStringLiteral("opdFile"));
    opdFile.setFileMode(QFileDialog::ExistingFile);
    opdFile.setNameFilter(QStringLiteral("バックアップファイル (*)"));
    if (opdFile.exec() == QDialog::Accepted && !opdFile.selectedFiles().isEmpty())
        ui->edtBackFile->setText(opdFile.selectedFiles().constFirst());
}

void TFrmRestore::bbtnParamSaveClick()
{
    SaveConnectionSettings(QStringLiteral("PGRESTORE"));
    Dialogs::information(this, kCaption, QStringLiteral("設定保存しました。"));
}

bool TFrmRestore::CheckInput()
{
    if (!CheckConnectionInput(kCaption, QStringLiteral("pg_restore.exeが未指定です。"),
                              QStringLiteral("pg_restore.exeの指定が間違っています。")))
        return false;
    if (trimBlanks(ui->edtBackFile->text()).isEmpty()) {
        refuse(kCaption, ui->edtBackFile, QStringLiteral("バックアップファイルが未指定です。"));
        return false;
    }
    if (!QFileInfo(ui->edtBackFile->text()).isFile()) {
        refuse(kCaption, ui->edtBackFile, QStringLiteral("バックアップファイルの指定が間違っています。"));
        return false;
    }
    return true;
}

void TFrmRestore::bbtnBackUpClick()
{
    if (!CheckInput())
        return;
    if (!Dialogs::question(this, kCaption, QStringLiteral("全てのデータが置き換えられます。実行してよろしいですか？"),
                           Dialogs::Icon::Warning))
        return;
    RunRestore();
}

void TFrmRestore::RunRestore()
{
    WritePgPass();
    const bool oldServer = ui->cbPostVer->isChecked();
    const QStringList arguments = PgRestoreArguments(Connection(), ui->edtBackFile->text(), oldServer);
    if (oldServer) {
        // pg_restore drops each object itself before it creates it again.
        RunningGuard running(this);
        const QString failure = RunClient(arguments);
        if (failure.isEmpty())
            Dialogs::information(this, kCaption, QStringLiteral("リストアー終了しました。"));
        else
            Dialogs::warning(this, kCaption, QStringLiteral("リストアーに失敗しました。\r\n") + failure);
        return;
    }

    // The current schema is set aside rather than dropped, so that a restore that fails
    // (a wrong password, a damaged file) gives it back instead of leaving no data at all.
    const QString aside = QStringLiteral("OVO2_") + GetServerDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
    execCommon(QStringLiteral("ALTER SCHEMA \"OVO2\" RENAME TO \"%1\"").arg(aside));
    RunningGuard running(this);
    const QString failure = RunClient(arguments);
    if (failure.isEmpty()) {
        execCommon(QStringLiteral("DROP SCHEMA \"%1\" cascade").arg(aside));
        Dialogs::information(this, kCaption, QStringLiteral("リストアー終了しました。"));
        return;
    }
    execCommon(QStringLiteral("ALTER SCHEMA \"%1\" RENAME TO \"OVO2\"").arg(aside));
    Dialogs::warning(this, kCaption,
                     QStringLiteral("リストアーに失敗しました。データは元のままです。\r\n") + failure);
}

void ShowRestore(QWidget *owner)
{
    TFrmRestore frm(owner);
    frm.exec();
}
