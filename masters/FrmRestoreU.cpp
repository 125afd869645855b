#include "FrmRestoreU.h"
#include "ui_FrmRestoreU.h"

#include "CommonU.h"
#include "DatabaseSetup.h"
#include "DbError.h"
#include "Dialogs.h"
#include "ErrorGuard.h"
#include "FileDialog.h"
#include "SchemaAside.h"
#include "Session.h"
#include "ShadoLbl.h"
#include "UntDM.h"
#include "TextTrim.h"

#include <QFileInfo>
#include <QPushButton>

namespace {

const QString kCaption = QStringLiteral("OVO2");
const ErrorGuard::OwnWords kFailedUnchanged{kCaption, QStringLiteral("リストアーに失敗しました。データは元のままです。")};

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
    TFileDialog opdExe(TFileDialog::Open);
    opdExe.Title = QStringLiteral("pg_restore.exe指定");
    opdExe.Filter = QStringLiteral("pg_restore|pg_restore");
    if (opdExe.Execute(this))
        ui->edtExePath->setText(opdExe.FileName);
}

void TFrmRestore::SpeedButton1Click()
{
    TFileDialog opdFile(TFileDialog::Open);
    opdFile.Title = QStringLiteral("バックアップファイル指定");
    opdFile.Filter = QStringLiteral("バックアップファイル (*)|*");
    if (opdFile.Execute(this))
        ui->edtBackFile->setText(opdFile.FileName);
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
    RunningGuard running(this);
    // An archive without the schema "OVO2" (another schema's, a database without it) would
    // replace the data with nothing; a damaged one is found here before anything changes.
    const ChildResult listing = RunPgClient(ui->edtExePath->text(), PgRestoreListArguments(ui->edtBackFile->text()));
    QString failure = PgClientFailure(listing);
    if (failure.isEmpty() && !ListingHoldsSchemaOVO2(listing.output))
        failure = QStringLiteral("バックアップファイルにスキーマ「OVO2」がありません。");
    if (!failure.isEmpty()) {
        ErrorGuard::reportOwnWords(this, kFailedUnchanged, failure);
        return;
    }

    const bool oldServer = ui->cbPostVer->isChecked();
    const QStringList arguments = PgRestoreArguments(Connection(), ui->edtBackFile->text(), oldServer);
    if (oldServer) {
        // pg_restore drops each object itself before it creates it again, all in one
        // transaction.
        failure = RunClient(arguments);
        if (failure.isEmpty())
            Dialogs::information(this, kCaption, QStringLiteral("リストアー終了しました。"));
        else
            ErrorGuard::reportOwnWords(this, kFailedUnchanged, failure);
        return;
    }

    // The current schema is set aside rather than dropped, and dropped only once the restore
    // has brought back a whole schema "OVO2"; otherwise it is given back.
    DbConnection &connection = session().dmMAIN->ADOCPOST;
    const QString aside = SetSchemaAside(connection, GetServerDateTime().toString(QStringLiteral("yyyyMMddhhmmss")));
    failure = RunClient(arguments);
    if (failure.isEmpty()) {
        const QStringList missing = MissingTablesOfOVO2(connection, DatabaseSetup::tableNames());
        if (!missing.isEmpty())
            failure = QStringLiteral("バックアップファイルに次のテーブルがありません: ") + missing.join(QStringLiteral(", "));
    }
    if (failure.isEmpty()) {
        DropSchemaAside(connection, aside);
        Dialogs::information(this, kCaption, QStringLiteral("リストアー終了しました。"));
        return;
    }
    try {
        PutSchemaBack(connection, aside);
    } catch (const DbError &e) {
        ErrorGuard::reportOwnWords(
            this, {kCaption, QStringLiteral("リストアーに失敗しました。元のデータはスキーマ「%1」に残っています。").arg(aside)},
            failure + QStringLiteral("\r\n") + e.text());
        return;
    }
    ErrorGuard::reportOwnWords(this, kFailedUnchanged, failure);
}

void ShowRestore(QWidget *owner)
{
    TFrmRestore frm(owner);
    frm.exec();
}
