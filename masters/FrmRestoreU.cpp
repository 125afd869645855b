#include "masters/FrmRestoreU.h"
#include "ui_FrmRestoreU.h"

#include "components/controls/ShadoLbl.h"
#include "data/RestoreLoad.h"
#include "data/SchemaAside.h"
#include "data/UserStore.h"
#include "masters/RestoreArchive.h"
#include "platform/core/DbConnection.h"
#include "platform/core/DbError.h"
#include "platform/core/Log.h"
#include "platform/core/TextTrim.h"
#include "platform/core/TransactionScope.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/ErrorGuard.h"
#include "platform/widgets/FileDialog.h"
#include "schema/DatabaseSetup.h"
#include "session/CommonU.h"
#include "session/Session.h"

#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryFile>

namespace {

const QString kCaption = QStringLiteral("OVO2");
const ErrorGuard::OwnWords kFailedUnchanged{kCaption,
                                            QStringLiteral("リストアーに失敗しました。データは元のままです。")};

// Thrown when the stop button ended a client program; the messages come once the
// transaction is rolled back.
struct Stopped { };

// pg_restore's failure in the window's own words: its own text, in whatever language the
// desktop has, goes to the log only. That it could not be started or stopped answering is
// said in the program's words already.
RestoreRefused clientRefusal(const ChildResult &result, const QString &text)
{
    const QString written = PgClientFailure(result);
    if (!result.started || result.silent)
        return RestoreRefused(written);
    return RestoreRefused(text, written);
}

// Why pg_restore could not list a file: a dump in plain SQL is named as such.
RestoreRefused listingRefusal(const ChildResult &result, const QString &file)
{
    QFile f(file);
    if (f.open(QIODevice::ReadOnly) && IsPlainSqlDump(f.read(64)))
        return clientRefusal(result,
                             QStringLiteral("指定されたファイルはSQL形式のダンプで、このシステムのバックアップ"
                                            "（tar形式またはカスタム形式）ではありません。"
                                            "バックアップで作成したファイルを指定してください。"));
    return clientRefusal(result,
                         QStringLiteral("バックアップファイルを読めませんでした。"
                                        "このシステムのバックアップで作成したファイルか、"
                                        "ファイルが壊れていないかを確認してください。"));
}

// A database failure in the window's words; the driver's text goes to the log only.
QString databaseFailureText(const DbError &e)
{
    if (dynamic_cast<const DbConnectionLost *>(&e))
        return QStringLiteral("データベースとの接続が切れました。");
    return QStringLiteral("データベースの処理に失敗しました。");
}

// The entries of a file that the restore does not take, as many as a message can show.
QString refusedText(const QStringList &entries)
{
    constexpr qsizetype kShown = 12;
    QStringList lines = entries.mid(0, kShown);
    if (entries.size() > kShown)
        lines << QStringLiteral("ほか%1件").arg(entries.size() - kShown);
    return QStringLiteral("バックアップファイルに身体拘束管理のデータ以外のものが含まれています。\r\n")
        + lines.join(QStringLiteral("\r\n"));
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
    setFixedSize(509, 363);
    setControls({ui->edtExePath, ui->cbPostVer, bbtnBackUp, ui->lblProgress});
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
    LoadProgramSettings(QStringLiteral("PGRESTORE"));
    OfferInstalledProgram(QStringLiteral("pg_restore"));
    ShowTarget();
}

// The restore replaces the tables of the database the program itself works in, whatever
// else the settings name: pg_restore only reads the file, and the rows go through the
// program's own connection.
void TFrmRestore::ShowTarget()
{
    ui->edtDataSource->setText(session().DBSource);
    ErrorGuard::run(this, &db(), [&] {
        const TPgConnection target = ProgramConnection(session().DBSource, db());
        ui->edtServer->setText(target.server + u':' + target.port);
        ui->edtDb->setText(target.database);
    });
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
    SaveProgramSettings(QStringLiteral("PGRESTORE"));
    Dialogs::information(this, kCaption, QStringLiteral("設定保存しました。"));
}

bool TFrmRestore::CheckInput()
{
    if (!CheckProgramInput(kCaption, QStringLiteral("pg_restore.exeが未指定です。"),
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

// Nothing of the file reaches the server as a statement: pg_restore lists the file and
// writes the rows of the ten tables as text, the program checks both, loads the values
// into tables that the schema's owner builds in a schema of their own, and the owner puts
// them in the place of the ten tables of "OVO2" in the same transaction. Whatever stops the restore (a refusal, a
// failure, the stop button, the end of the program or of the connection) leaves "OVO2"
// as it was.
void TFrmRestore::RunRestore()
{
    RunningGuard running(this);
    DbConnection &connection = db();
    const QString file = ui->edtBackFile->text();
    const QStringList &tables = DatabaseSetup::tableNames();
    QStringList usersWithoutLogin;
    try {
        ShowProgress(QStringLiteral("バックアップファイルを確認中…"));
        const ChildResult listing = RunClient(PgRestoreListArguments(file));
        if (listing.stopped)
            throw Stopped();
        if (!PgClientFailure(listing).isEmpty())
            throw listingRefusal(listing, file);
        const TArchiveListing contents = ReadArchiveListing(listing.output, tables, NursingNeedTables());
        if (!contents.refused.isEmpty())
            throw RestoreRefused(refusedText(contents.refused));
        if (!contents.missing.isEmpty())
            throw RestoreRefused(QStringLiteral("バックアップファイルに次のテーブルがありません: ")
                                 + contents.missing.join(QStringLiteral(", ")));
        QTemporaryFile dataList;
        if (!dataList.open() || dataList.write(contents.dataList) != contents.dataList.size() || !dataList.flush())
            throw RestoreRefused(QStringLiteral("一時ファイルを書き込めません。"));

        TransactionScope transaction(connection);
        if (!TakeRestoreLock(connection))
            throw RestoreRefused(QStringLiteral("他の端末でリストアーを実行中です。"));
        PrepareRestoreTables(connection);
        TRestoreLoad load(connection, kRestoreSchema);
        TCopyStream stream(contents.order);
        stream.onBegin = [&](const QString &table, const QStringList &columns) {
            RefuseRestore(load.beginTable(table, columns));
        };
        stream.onRow = [&](const QVariantList &values) { RefuseRestore(load.addRow(values)); };
        stream.onEnd = [&] { RefuseRestore(load.endTable()); };
        Child().onOutput = [&](const QByteArray &bytes) { stream.feed(bytes); };
        Child().progress = [&] { return load.rows(); };
        Child().onProgress = [this](qint64 rows) {
            ShowProgress(QStringLiteral("データを読み込み中… %L1 件").arg(rows));
        };
        ShowProgress(QStringLiteral("データを読み込み中…"));
        const ChildResult data = RunClient(PgRestoreDataArguments(file, dataList.fileName()));
        forgetLoad();
        if (data.stopped)
            throw Stopped();
        if (!PgClientFailure(data).isEmpty())
            throw clientRefusal(data,
                                QStringLiteral("バックアップファイルのデータを読めませんでした。"
                                               "ファイルが壊れている可能性があります。"));
        stream.finish();

        // A stop pressed just as the client program ended still counts.
        if (StopPressed())
            throw Stopped();
        StopNoLonger();
        ShowProgress(QStringLiteral("データを入れ替え中…"));
        DatabaseSetup setup(connection, QString());
        setup.setSchema(kRestoreSchema);
        setup.moveOldExclusionDays();
        SwapInRestoreTables(connection);
        usersWithoutLogin = UserStore::MatchRolesToUsers(connection);
        transaction.commit();
    } catch (const Stopped &) {
        forgetLoad();
        Dialogs::information(this, kCaption, QStringLiteral("リストアーを中止しました。データは元のままです。"));
        return;
    } catch (const RestoreRefused &e) {
        forgetLoad();
        ErrorGuard::reportOwnWords(this, kFailedUnchanged, e.text(), e.logDetail());
        return;
    } catch (const DbError &e) {
        forgetLoad();
        ErrorGuard::reportOwnWords(this, kFailedUnchanged, databaseFailureText(e),
                                   e.text() + u' ' + ErrorGuard::logDetail(e));
        return;
    } catch (const std::exception &e) {
        forgetLoad();
        ErrorGuard::reportOwnWords(this, kFailedUnchanged, QString::fromUtf8(e.what()));
        return;
    }
    Dialogs::information(this, kCaption, RestoredText(usersWithoutLogin));
}

// The users of the restored master whose passwords the server does not have log in once an
// administrator has set one; they are named.
QString TFrmRestore::RestoredText(const QStringList &usersWithoutLogin)
{
    QString text = QStringLiteral("リストアー終了しました。");
    if (!usersWithoutLogin.isEmpty())
        text += QStringLiteral("\r\n次のユーザーは、管理者がユーザーマスタメンテナンスでパスワードを設定するまで"
                               "ログインできません。\r\n")
            + usersWithoutLogin.join(QStringLiteral("、"));
    return text;
}

// The load's callbacks refer to what the restore has already left behind.
void TFrmRestore::forgetLoad()
{
    Child().onOutput = nullptr;
    Child().progress = nullptr;
    Child().onProgress = nullptr;
}

void ShowRestore(QWidget *owner)
{
    TFrmRestore frm(owner);
    frm.exec();
}
