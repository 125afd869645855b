/*
 * Checks that a staging object on an open connection collects rows for a temporary table and sends
 * them to the server in batches of a given size, with flush sending whatever still waits. Each
 * slot works on a database reset just before it and inside a transaction scope, because the staged
 * table lasts only as long as the transaction. stagedRows reads the table back in SEQ order so
 * each case can compare exact text, and kColumns gives the column names and server types in the
 * order add expects its values.
 */
#include "data/StagingTable.h"
#include "platform/core/DbError.h"
#include "platform/core/DbQuery.h"
#include "platform/core/TransactionScope.h"
#include "tests/support/TestDatabase.h"

#include <QtTest>

namespace {

// The staged rows as "SEQ|N|T" lines, in SEQ order; a NULL shows as "NULL".
QStringList stagedRows(DbConnection &db)
{
    DbQuery q(db);
    // In SQL, '<' || NULL is NULL, so COALESCE gives the bare word NULL only for a NULL "T". Any
    // stored text comes back in angle brackets, even empty text or the word NULL itself: "<>" or
    // "<NULL>".
    q.add(QStringLiteral(R"(SELECT "SEQ", "N", COALESCE('<' || "T" || '>', 'NULL') AS T FROM staged ORDER BY "SEQ")"));
    q.open();
    QStringList rows;
    for (; !q.eof(); q.next())
        rows << QStringLiteral("%1|%2|%3")
                    .arg(q.field("SEQ").asString(), q.field("N").asString(), q.field("T").asString());
    return rows;
}

const QList<QPair<QString, QString>> kColumns{{"SEQ", "bigint"}, {"N", "integer"}, {"T", "text"}};

} // namespace

// Rows staged in a temporary table, batch after batch, reach the server exactly as given.
class TstStagingTable : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void valuesArriveUnchanged_data();
    void valuesArriveUnchanged();
    void fullBatchesAreSentAtOnce();
    void wrongNumberOfValuesIsRefused();

private:
    // Made once in initTestCase and reset in init before every slot.
    std::unique_ptr<TestDatabase> m_db;
};

void TstStagingTable::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
}

void TstStagingTable::init()
{
    m_db->reset();
}

// Each row gives the three values passed to add and the "SEQ|N|T" line expected back. The texts
// carry quotes, backslashes, commas, braces, blanks and line breaks, which have meaning in array
// literals.
void TstStagingTable::valuesArriveUnchanged_data()
{
    QTest::addColumn<QVariant>("seq");
    QTest::addColumn<QVariant>("number");
    QTest::addColumn<QVariant>("text");
    QTest::addColumn<QString>("stored");

    QTest::newRow("plain") << QVariant(qint64(1)) << QVariant(7) << QVariant(QStringLiteral("abc")) << "1|7|<abc>";
    QTest::newRow("largest and smallest numbers")
        << QVariant(std::numeric_limits<qint64>::max()) << QVariant(std::numeric_limits<int>::min())
        << QVariant(QStringLiteral("x")) << "9223372036854775807|-2147483648|<x>";
    QTest::newRow("double quotes and backslashes")
        << QVariant(qint64(2)) << QVariant(0) << QVariant(QStringLiteral(R"(a"b\c\"d\\)")) << R"(2|0|<a"b\c\"d\\>)";
    QTest::newRow("commas, braces, blanks")
        << QVariant(qint64(3)) << QVariant(0) << QVariant(QStringLiteral(" {x, y}, } ")) << "3|0|< {x, y}, } >";
    QTest::newRow("the word NULL is text")
        << QVariant(qint64(4)) << QVariant(0) << QVariant(QStringLiteral("NULL")) << "4|0|<NULL>";
    QTest::newRow("empty text") << QVariant(qint64(5)) << QVariant(0) << QVariant(QStringLiteral("")) << "5|0|<>";
    // A null QString is expected back as empty text, whereas an invalid QVariant, as in the next
    // row, is expected as NULL; a NULL "N" reads back as an empty field.
    QTest::newRow("null string is stored as empty")
        << QVariant(qint64(6)) << QVariant(0) << QVariant(QString()) << "6|0|<>";
    QTest::newRow("an empty value is NULL") << QVariant(qint64(10)) << QVariant() << QVariant() << "10||NULL";
    QTest::newRow("line breaks and tabs")
        << QVariant(qint64(7)) << QVariant(0) << QVariant(QStringLiteral("a\r\nb\tc")) << "7|0|<a\r\nb\tc>";
    QTest::newRow("Japanese and signs outside JIS")
        << QVariant(qint64(8)) << QVariant(0) << QVariant(QStringLiteral("髙橋①～ー𠮷")) << "8|0|<髙橋①～ー𠮷>";
    // A QString holding 12 in the integer column is expected to arrive as the number 12.
    QTest::newRow("a number given as text")
        << QVariant(qint64(9)) << QVariant(QStringLiteral("12")) << QVariant(QStringLiteral("y")) << "9|12|<y>";
}

void TstStagingTable::valuesArriveUnchanged()
{
    QFETCH(QVariant, seq);
    QFETCH(QVariant, number);
    QFETCH(QVariant, text);
    QFETCH(QString, stored);
    DbConnection &db = m_db->connection();
    TransactionScope transaction(db);
    // With a batch size of 2, the second add sends the first two rows and flush sends the third.
    TStagingTable staged(db, QStringLiteral("staged"), kColumns, 2);
    // The row is sent between two others, so that it stands inside each column's array.
    staged.add({qint64(-2), 0, QStringLiteral("first")});
    staged.add({seq, number, text});
    staged.add({qint64(-1), 0, QStringLiteral("third")});
    staged.flush();
    // Rows come back by SEQ, so -2 and -1 sort ahead of every tested row, whose SEQ is positive.
    QCOMPARE(stagedRows(db), (QStringList{"-2|0|<first>", "-1|0|<third>", stored}));
}

void TstStagingTable::fullBatchesAreSentAtOnce()
{
    DbConnection &db = m_db->connection();
    TransactionScope transaction(db);
    // Batch size 3 with seven rows: sends happen at the third and sixth add, leaving one row for
    // flush.
    TStagingTable staged(db, QStringLiteral("staged"), kColumns, 3);
    QStringList expected;
    for (int i = 1; i <= 7; ++i) {
        staged.add({qint64(i), i * 10, QStringLiteral("行%1").arg(i)});
        // i / 3 * 3 rounds down to whole batches: i = 5 gives 3 rows, i = 6 gives 6.
        expected << QStringLiteral("%1|%2|<行%1>").arg(i).arg(i * 10);
        // Only whole batches have been sent so far.
        QCOMPARE(stagedRows(db), expected.mid(0, i / 3 * 3));
    }
    staged.flush();
    QCOMPARE(stagedRows(db), expected);
    staged.flush(); // nothing waits: nothing more is sent
    QCOMPARE(stagedRows(db), expected);
    // After commit the table is gone, so reading it must throw DbError.
    transaction.commit();
    // The table lived only as long as the transaction.
    QVERIFY_THROWS_EXCEPTION(DbError, stagedRows(db));
}

void TstStagingTable::wrongNumberOfValuesIsRefused()
{
    DbConnection &db = m_db->connection();
    TransactionScope transaction(db);
    TStagingTable staged(db, QStringLiteral("staged"), kColumns);
    // Two values for three columns throw DbError, and the same object then still accepts a full
    // row.
    QVERIFY_THROWS_EXCEPTION(DbError, staged.add({qint64(1), 2}));
    staged.add({qint64(1), 2, QStringLiteral("z")});
    staged.flush();
    QCOMPARE(stagedRows(db), QStringList{"1|2|<z>"});
}

// Runs the slots without a GUI application object.
QTEST_GUILESS_MAIN(TstStagingTable)
#include "tst_stagingtable.moc"
