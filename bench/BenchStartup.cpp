#include "bench/BenchStartup.h"

#include "app/FrmLoginU.h"
#include "app/FrmMainU.h"
#include "bench/BenchCaseList.h"
#include "bench/BenchConnection.h"
#include "components/controls/DBGridEx.h"
#include "data/CaseStore.h"
#include "data/UserRoles.h"
#include "platform/core/DbConnection.h"
#include "platform/core/DbError.h"
#include "platform/core/DbQuery.h"
#include "platform/core/RecordSetModel.h"
#include "platform/core/ScramVerifier.h"
#include "session/Session.h"
#include "session/UntDM.h"

#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace {

const QString BenchUser = QStringLiteral("benchuser");
const QString BenchPassword = QStringLiteral("bench-login-1");

// The data source whose own database is the benchmark's: the program logs in through the
// data source alone, as a ward PC does.
QString startDataSource()
{
    return qEnvironmentVariable("KOVO_BENCH_START_DSN");
}

// What the list shows at a first start: the date boxes as the window comes, no box ticked.
TCaseListFilter firstStartFilter()
{
    return {QDate(2020, 1, 1), QDate(2099, 12, 31), false, false, 0};
}

QStringList listSummary(qint64 rows, qint64 sumOfKNO)
{
    return {QStringLiteral("rows %1").arg(rows), QStringLiteral("KNO sum %1").arg(sumOfKNO)};
}

// A user of the program, with a database login of their own as user maintenance makes one.
// Gives the rows of the first list, which the size column shows.
qint64 addUser(DbConnection &db)
{
    DbQuery q(db);
    q.add(QStringLiteral(R"(DELETE FROM "OVO2"."M_SUSER" WHERE "USERID" = :USERID)"));
    q.setText(QStringLiteral("USERID"), BenchUser);
    q.execSQL();
    q.clear();
    q.add(QStringLiteral(R"(INSERT INTO "OVO2"."M_SUSER" ("USERID","RNO","ACTKBN","PASSW","USERNM","RANK","DELKBN"))"));
    q.add(QStringLiteral(" VALUES (:USERID, 1, 1, :PASSW, :USERNM, 2, 0)"));
    q.setText(QStringLiteral("USERID"), BenchUser);
    q.setText(QStringLiteral("PASSW"), QString());
    q.setText(QStringLiteral("USERNM"), QStringLiteral("計測　太郎"));
    q.execSQL();
    q.clear();
    q.add(QStringLiteral(R"(SELECT "OVO2"."user_role_put"(:USERID, 2, :VERIFIER))"));
    q.setText(QStringLiteral("USERID"), BenchUser);
    q.setText(QStringLiteral("VERIFIER"), ScramVerifier::make(BenchPassword));
    q.open();
    return blockListFetch(db, firstStartFilter()).first().section(u' ', 1).toLongLong();
}

// The program from its data module and main window through the login window (answered as
// a user types) to the first list in its grid.
QStringList startProject()
{
    if (startDataSource().isEmpty())
        return {QStringLiteral("skipped")};
    TdmMAIN *listing = session().dmMAIN;
    QTemporaryDir settings;
    session().reset();
    session().SettingsDir = settings.path() + QStringLiteral("/OVO2/");
    session().DBSource = startDataSource();
    QStringList failures;
    QStringList result;
    {
        TdmMAIN dm;
        session().dmMAIN = &dm;
        TFrmMain main;
        QTimer answer;
        answer.setInterval(0);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            if (auto *login = qobject_cast<TFrmLogin *>(modal)) {
                auto *pass = login->findChild<QLineEdit *>(QStringLiteral("edtPass"));
                if (!pass->text().isEmpty())
                    return;
                login->findChild<QLineEdit *>(QStringLiteral("edtUser"))->setText(BenchUser);
                pass->setText(BenchPassword);
                login->findChild<QPushButton *>(QStringLiteral("Button1"))->click();
                return;
            }
            failures << modal->windowTitle();
            modal->close();
        });
        answer.start();
        main.Start();
        TDBGridEx *grid = main.findChild<TDBGridEx *>(QStringLiteral("dbgMei"));
        grid->viewport()->repaint();
        const RecordSetModel *model = grid->recordSetModel();
        qint64 sum = 0;
        for (int r = 0; model && r < model->rowCount(); ++r)
            sum += model->field(r, QStringLiteral("KNO")).asInt64();
        result = listSummary(model ? model->rowCount() : 0, sum);
        main.hide();
    }
    session().reset();
    session().dmMAIN = listing;
    if (!failures.isEmpty())
        throw DbError(QStringLiteral("the start showed: ") + failures.join(QStringLiteral(", ")));
    return result;
}

// A new connection as the user's own login (the same authentication), the user's row read,
// and the list's statement read through a block cursor.
QStringList startBaseline()
{
    if (startDataSource().isEmpty())
        return {QStringLiteral("skipped")};
    DbConnection db;
    const QString database = DbConnection::dataSourceSetting(startDataSource(), "Database");
    db.open(startDataSource(), BenchPassword, UserRoles::loginRole(database, BenchUser));
    {
        DbQuery user(db);
        user.add(QStringLiteral(
            R"(SELECT "USERNM", "RANK" FROM "OVO2"."M_SUSER" WHERE "USERID" = :USERID AND "ACTKBN" = 1 AND "DELKBN" = 0)"));
        user.setText(QStringLiteral("USERID"), BenchUser);
        user.open();
        if (user.isEmpty())
            throw DbError(QStringLiteral("the benchmark's user has no row"));
    }
    return blockListFetch(db, firstStartFilter());
}

} // namespace

QList<BenchCase> benchStartupCases()
{
    auto rows = std::make_shared<qint64>(0);
    return {
        {QStringLiteral("start-up to a filled list"),
         [rows](DbConnection &db) {
             *rows = addUser(db);
             return startDataSource().isEmpty()
                 ? QStringLiteral("(no KOVO_BENCH_START_DSN: skipped)")
                 : QLocale(QLocale::English).toString(*rows) + QStringLiteral(" rows at the first start");
         },
         [](DbConnection &) { return startProject(); }, [](DbConnection &) { return startBaseline(); },
         QStringLiteral("connect as the user (SCRAM), the user's row, block fetch of the list"),
         [rows] { return *rows; }},
    };
}
