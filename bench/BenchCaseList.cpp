#include "bench/BenchCaseList.h"

#include "app/FrmMainU.h"
#include "bench/BenchBlockCursor.h"
#include "bench/BenchConnection.h"
#include "bench/BenchCopy.h"
#include "components/controls/DBGridEx.h"
#include "data/CaseStore.h"
#include "platform/core/DbConnection.h"
#include "platform/core/DbError.h"
#include "platform/core/DbQuery.h"
#include "platform/core/RecordSetModel.h"
#include "platform/core/SqlParams.h"
#include "session/Session.h"
#include "session/UntDM.h"

#include <QCheckBox>
#include <QCollator>
#include <QDateEdit>
#include <QHeaderView>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <memory>
#include <numeric>

namespace {

// Every case the list can show.
TCaseListFilter allCases()
{
    return {QDate(1900, 1, 1), QDate(2100, 12, 31), false, true, 0};
}

QString number(qint64 n)
{
    return QLocale(QLocale::English).toString(n);
}

QStringList listSummary(qint64 rows, qint64 sumOfKNO)
{
    return {QStringLiteral("rows %1").arg(rows), QStringLiteral("KNO sum %1").arg(sumOfKNO)};
}

// The program's main window on a connection of its own, with its grid set up as at start
// and its filters showing every case; made once, it lives until the program ends.
class ListWindow : public TFrmMain {
public:
    ListWindow()
    {
        BenchConnection::open(m_dm.ADOCPOST, BenchConnection::databaseName());
        session().dmMAIN = &m_dm;
        SetupGrid();
        const TCaseListFilter all = allCases();
        findChild<QDateEdit *>(QStringLiteral("dtpDteFr"))->setDate(all.from);
        findChild<QDateEdit *>(QStringLiteral("dtpDteTo"))->setDate(all.to);
        findChild<QCheckBox *>(QStringLiteral("cbDel"))->setChecked(all.withDeleted);
        findChild<QCheckBox *>(QStringLiteral("cbEnd"))->setChecked(all.openOnly);
        resize(1600, 900);
        setAttribute(Qt::WA_DontShowOnScreen);
        show();
    }

protected:
    void FormShow() override { } // no login: the window only lists
public:
    TDBGridEx &grid() { return *findChild<TDBGridEx *>(QStringLiteral("dbgMei")); }
    RecordSetModel &model() { return *grid().recordSetModel(); }
    // The rows on screen drawn, as the user sees the list.
    void paintList() { grid().viewport()->repaint(); }

private:
    TdmMAIN m_dm;
};

ListWindow &listWindow()
{
    static ListWindow *window = new ListWindow;
    return *window;
}

// The button "最新の情報に更新": the list read and shown in its grid.
QStringList loadProject(DbConnection &)
{
    ListWindow &window = listWindow();
    window.RefreshList();
    window.paintList();
    // The check reads the case numbers as they are held, the column looked up once.
    const RecordSetModel &model = window.model();
    const RecordSet &records = model.recordSet();
    const int kno = records.fieldIndex(QStringLiteral("KNO"));
    qint64 sum = 0;
    for (int r = 0; r < model.rowCount(); ++r)
        sum += records.value(model.sourceRow(r), kno).toLongLong();
    return listSummary(model.rowCount(), sum);
}

QStringList loadBaseline(DbConnection &db)
{
    return blockListFetch(db, allCases());
}

// The statement with its parameters written in as literals: texts quoted, numbers as
// they stand.
QString literalSql(const DbQuery &q)
{
    const PositionalSql ps = toPositionalSql(q.sql());
    const QStringList pieces = ps.sql.split(u'?');
    if (pieces.size() != ps.names.size() + 1)
        throw DbError(QStringLiteral("a question mark that is no parameter in: %1").arg(ps.sql));
    QString sql = pieces.first();
    for (int i = 0; i < ps.names.size(); ++i) {
        const QVariant value = q.paramValue(ps.names.at(i));
        if (value.typeId() == QMetaType::QString)
            sql += u'\'' + value.toString().replace(u'\'', QStringLiteral("''")) + u'\'';
        else
            sql += value.toString();
        sql += pieces.at(i + 1);
    }
    return sql;
}

// The connection the COPY runs on, opened before it is first timed and kept.
BenchCopyConnection &copyConnection()
{
    static BenchCopyConnection *connection = new BenchCopyConnection;
    return *connection;
}

// COPY of the list's statement to the client on an open libpq connection, its rows read as
// they arrive.
QStringList copyBaseline(DbConnection &db)
{
    DbQuery built(db);
    CaseStore::BuildList(built, allCases());
    const BenchCopyConnection::Totals totals = copyConnection().copyOut(literalSql(built));
    return listSummary(totals.rows, totals.sumOfFirstColumn);
}

qint64 caseCount(DbConnection &db)
{
    DbQuery q(db);
    q.add(QStringLiteral(R"(SELECT COUNT(*) AS N FROM "OVO2"."D_RESTRAINT")"));
    q.open();
    return q.field(QStringLiteral("N")).asInt64();
}

// The order of the rows as the case numbers in it; first and last case and a weighted sum.
QStringList orderSummary(const RecordSet &records, const QVector<int> &order)
{
    const int kno = records.fieldIndex(QStringLiteral("KNO"));
    qint64 weighted = 0;
    for (int i = 0; i < order.size(); ++i)
        weighted += (i + 1) * records.value(order.at(i), kno).toLongLong();
    if (order.isEmpty())
        return {QStringLiteral("no rows")};
    return {QStringLiteral("first %1").arg(records.value(order.first(), kno).toLongLong()),
            QStringLiteral("last %1").arg(records.value(order.last(), kno).toLongLong()),
            QStringLiteral("weighted %1").arg(weighted)};
}

const int NameColumn = 4; // 氏名

// A click on the title "氏名" of the loaded list, drawn again.
QStringList sortProject()
{
    ListWindow &window = listWindow();
    RecordSetModel &model = window.model();
    model.clearSort();
    emit window.grid().horizontalHeader()->sectionClicked(NameColumn);
    window.paintList();
    QVector<int> order(model.rowCount());
    for (int r = 0; r < model.rowCount(); ++r)
        order[r] = model.sourceRow(r);
    return orderSummary(model.recordSet(), order);
}

// The least a sort by name in Japanese order does: one collation key per distinct name,
// the names ranked by their keys, and an index sorted by the ranks.
QStringList sortBaseline()
{
    const RecordSet &records = listWindow().model().recordSet();
    const int name = records.fieldIndex(QStringLiteral("NAME"));
    const int n = records.rowCount();
    QHash<QString, int> distinct;
    QVector<int> nameOf(n, -1);
    QStringList names;
    for (int r = 0; r < n; ++r) {
        const QVariant v = records.value(r, name);
        if (v.isNull())
            continue;
        const QString text = v.toString();
        auto it = distinct.constFind(text);
        if (it == distinct.constEnd()) {
            it = distinct.insert(text, int(names.size()));
            names << text;
        }
        nameOf[r] = *it;
    }
    QCollator collator(QLocale(QLocale::Japanese, QLocale::Japan));
    std::vector<QCollatorSortKey> keys;
    keys.reserve(names.size());
    for (const QString &text : names)
        keys.push_back(collator.sortKey(text));
    QVector<int> byKey(names.size());
    std::iota(byKey.begin(), byKey.end(), 0);
    std::sort(byKey.begin(), byKey.end(), [&](int a, int b) { return keys[a].compare(keys[b]) < 0; });
    QVector<int> rank(names.size());
    for (int i = 0, r = 0; i < byKey.size(); ++i) {
        if (i > 0 && keys[byKey[i - 1]].compare(keys[byKey[i]]) != 0)
            ++r;
        rank[byKey[i]] = r;
    }
    QVector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int x = nameOf[a] < 0 ? -1 : rank[nameOf[a]], y = nameOf[b] < 0 ? -1 : rank[nameOf[b]];
        return x < y;
    });
    return orderSummary(records, order);
}

} // namespace

// The list's statement through a cursor fetched forward a batch at a time, as the program
// reads, so that the driver never holds the whole result; each batch read through an ODBC
// block cursor into bound arrays and nothing kept.
QStringList blockListFetch(DbConnection &db, const TCaseListFilter &filter)
{
    DbQuery built(db);
    CaseStore::BuildList(built, filter);
    const PositionalSql ps = toPositionalSql(built.sql());
    QSqlDatabase connection = db.database();
    if (!connection.transaction())
        throw DbError(connection.lastError().text());
    qint64 rows = 0, sum = 0;
    try {
        QSqlQuery declare(connection);
        bool declared = declare.prepare(QStringLiteral("DECLARE bench_rows NO SCROLL CURSOR FOR ") + ps.sql);
        for (int i = 0; declared && i < ps.names.size(); ++i)
            declare.bindValue(i, built.paramValue(ps.names.at(i)));
        if (!declared || !declare.exec())
            throw DbError(declare.lastError().text());
        BenchBlockCursor cursor(connection);
        const int batch = 2000;
        qint64 fetched = 0;
        do {
            fetched =
                cursor.read(QStringLiteral("FETCH FORWARD %1 FROM bench_rows").arg(batch), QStringLiteral("KNO"), sum);
            rows += fetched;
        } while (fetched == batch);
    } catch (const DbError &) {
        connection.rollback();
        throw;
    }
    if (!connection.commit())
        throw DbError(connection.lastError().text());
    return listSummary(rows, sum);
}

QList<BenchCase> benchCaseListCases()
{
    auto rows = std::make_shared<qint64>(0);
    return {
        {QStringLiteral("main list, every case"),
         [rows](DbConnection &db) {
             *rows = caseCount(db);
             return number(*rows) + QStringLiteral(" rows");
         },
         [](DbConnection &db) { return loadProject(db); }, [](DbConnection &db) { return loadBaseline(db); },
         QStringLiteral("the same statement through a cursor, ODBC block fetch, nothing kept"),
         [rows] { return *rows; }},
        {QStringLiteral("main list against COPY"),
         [rows](DbConnection &db) {
             *rows = caseCount(db);
             copyConnection(); // logged in before anything is timed
             return number(*rows) + QStringLiteral(" rows");
         },
         [](DbConnection &db) { return loadProject(db); }, [](DbConnection &db) { return copyBaseline(db); },
         QStringLiteral("COPY (the same statement) TO STDOUT on an open libpq connection"), [rows] { return *rows; }},
        {QStringLiteral("main list, title-click sort"),
         [](DbConnection &) {
             ListWindow &window = listWindow();
             window.RefreshList();
             return number(window.model().rowCount()) + QStringLiteral(" rows by name");
         },
         [](DbConnection &) { return sortProject(); }, [](DbConnection &) { return sortBaseline(); },
         QStringLiteral("index sorted by collation keys of the distinct names")},
    };
}
