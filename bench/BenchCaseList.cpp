#include "BenchCaseList.h"

#include "CaseStore.h"
#include "DbConnection.h"
#include "DbError.h"
#include "DbQuery.h"
#include "RecordSetModel.h"
#include "SqlParams.h"

#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <malloc.h>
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

// Heap bytes in use: what a loaded list keeps, not what its loading passed through.
qint64 heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd); // small blocks and the large ones mapped on their own
}

QStringList listSummary(qint64 rows, qint64 sumOfKNO)
{
    return {QStringLiteral("rows %1").arg(rows), QStringLiteral("KNO sum %1").arg(sumOfKNO)};
}

QStringList loadProject(DbConnection &db)
{
    RecordSetModel model;
    model.setRecordSet(CaseStore::ReadList(db, allCases()));
    qint64 sum = 0;
    for (int r = 0; r < model.rowCount(); ++r)
        sum += model.field(r, QStringLiteral("KNO")).asInt64();
    return listSummary(model.rowCount(), sum);
}

// The list's statement run straight through the driver, every value read once.
QStringList loadBaseline(DbConnection &db)
{
    DbQuery built(db);
    CaseStore::BuildList(built, allCases());
    const PositionalSql ps = toPositionalSql(built.sql());
    QSqlQuery q(db.database());
    q.setForwardOnly(true);
    if (!q.prepare(ps.sql))
        throw DbError(q.lastError().text());
    for (int i = 0; i < ps.names.size(); ++i)
        q.bindValue(i, built.paramValue(ps.names.at(i)));
    if (!q.exec())
        throw DbError(q.lastError().text());
    const int fields = q.record().count();
    const int kno = q.record().indexOf(QStringLiteral("KNO"));
    qint64 rows = 0, sum = 0;
    while (q.next()) {
        for (int i = 0; i < fields; ++i) {
            const QVariant value = q.value(i);
            if (i == kno)
                sum += value.toLongLong();
        }
        ++rows;
    }
    return listSummary(rows, sum);
}

// The rows and what the loaded list keeps of them per row.
QString loadSize(DbConnection &db)
{
    const qint64 before = heapInUse();
    auto model = std::make_unique<RecordSetModel>();
    model->setRecordSet(CaseStore::ReadList(db, allCases()));
    const qint64 kept = heapInUse() - before;
    const int rows = model->rowCount();
    return QStringLiteral("%1 rows, %2 B/row").arg(number(rows)).arg(rows ? kept / rows : 0);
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

QStringList sortProject(RecordSetModel &model)
{
    model.clearSort();
    model.sortByField(QStringLiteral("NAME"), Qt::AscendingOrder);
    QVector<int> order(model.rowCount());
    for (int r = 0; r < model.rowCount(); ++r)
        order[r] = model.sourceRow(r);
    return orderSummary(model.recordSet(), order);
}

// The names taken out once and an index sorted by them: the least a sort by name does.
QStringList sortBaseline(const RecordSet &records)
{
    const int name = records.fieldIndex(QStringLiteral("NAME"));
    const int n = records.rowCount();
    QVector<QString> names(n);
    QVector<bool> isNull(n);
    for (int r = 0; r < n; ++r) {
        const QVariant &v = records.value(r, name);
        isNull[r] = v.isNull();
        names[r] = v.toString();
    }
    QVector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        if (isNull[a] || isNull[b])
            return isNull[a] && !isNull[b];
        return QString::compare(names[a], names[b]) < 0;
    });
    return orderSummary(records, order);
}

} // namespace

QList<BenchCase> benchCaseListCases()
{
    // The sort works on rows loaded once, when its size is taken.
    auto loaded = std::make_shared<RecordSetModel>();
    return {
        {QStringLiteral("main list, every case"), loadSize, loadProject, loadBaseline,
         QStringLiteral("raw fetch of the same statement")},
        {QStringLiteral("main list, title-click sort"),
         [loaded](DbConnection &db) {
             loaded->setRecordSet(CaseStore::ReadList(db, allCases()));
             return number(loaded->rowCount()) + QStringLiteral(" rows by name");
         },
         [loaded](DbConnection &) { return sortProject(*loaded); },
         [loaded](DbConnection &) { return sortBaseline(loaded->recordSet()); },
         QStringLiteral("index sorted by the names alone")},
    };
}
