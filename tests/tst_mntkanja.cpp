#include "DbConnection.h"
#include "DbQuery.h"
#include "KanjaMaster.h"
#include "TestDatabase.h"

#include <QtTest>

namespace {

struct StoredRow {
    int rno;
    int actkbn;
    int delkbn;
};

QList<StoredRow> storedRows(DbConnection &db, int id)
{
    DbQuery q(db);
    q.add(QStringLiteral(R"(SELECT "RNO", "ACTKBN", "DELKBN" FROM "OVO2"."M_KANJA" WHERE "ID" = :ID ORDER BY "RNO")"));
    q.setInteger(QStringLiteral("ID"), id);
    q.open();
    QList<StoredRow> rows;
    for (q.first(); !q.eof(); q.next())
        rows << StoredRow{q.field(QStringLiteral("RNO")).asInteger(), q.field(QStringLiteral("ACTKBN")).asInteger(),
                          q.field(QStringLiteral("DELKBN")).asInteger()};
    return rows;
}

void exec(DbConnection &db, const QString &sql)
{
    DbQuery q(db);
    q.add(sql);
    q.execSQL();
}

TKanjaVersion sample(int id)
{
    TKanjaVersion v;
    v.ID = id;
    v.KANA = QStringLiteral("ヤマダ タロウ");
    v.NAME = QStringLiteral("山田 太郎");
    v.SEX = 1;
    v.BIRTH = QDate(1950, 1, 2);
    v.POSTCD = QStringLiteral("100-0001");
    v.ADR1 = QStringLiteral("東京都");
    v.ADR2 = QStringLiteral("千代田区");
    v.TEL = QStringLiteral("03-1111");
    v.KEITAI = QStringLiteral("090-1111");
    v.FAX = QStringLiteral("03-2222");
    v.MAIL = QStringLiteral("a@example.jp");
    v.BIKO = QStringLiteral("備考");
    return v;
}

} // namespace

class TstMntKanja : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void insertNumbersAfterEveryStoredRow_data();
    void insertNumbersAfterEveryStoredRow();
    void insertStoresTrimmedTextsAndNulls();
    void insertKeepsBirthDayInSkippedMidnight();
    void differences_data();
    void differences();

private:
    std::unique_ptr<TestDatabase> m_db;
};

void TstMntKanja::initTestCase()
{
    m_db = std::make_unique<TestDatabase>(TestDatabase::Content::Tables);
    InsertKanjaVersion(m_db->connection(), sample(301), QStringLiteral("nurse1")); // for differences()
}

void TstMntKanja::cleanupTestCase()
{
    m_db.reset();
}

void TstMntKanja::insertNumbersAfterEveryStoredRow_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("before"); // rows stored first: "RNO:ACTKBN:DELKBN" each
    QTest::addColumn<int>("expectedRno");

    QTest::newRow("new patient") << 101 << "" << 1;
    QTest::newRow("after a retired and a current row") << 102 << "1:0:0 2:1:0" << 3;
    QTest::newRow("after a deleted patient") << 103 << "1:0:0 2:0:1" << 3;
    QTest::newRow("gap in the numbers: above the highest") << 104 << "1:0:0 7:0:1" << 8;
    QTest::newRow("other numbers do not count") << 105 << "" << 1;
}

void TstMntKanja::insertNumbersAfterEveryStoredRow()
{
    QFETCH(int, id);
    QFETCH(QString, before);
    QFETCH(int, expectedRno);

    DbConnection &db = m_db->connection();
    exec(db, QStringLiteral(R"(INSERT INTO "OVO2"."M_KANJA" ("ID","RNO","ACTKBN","NAME","DELKBN") VALUES (999, 50, 1, 'x', 0))"));
    for (const QString &row : before.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList parts = row.split(u':');
        exec(db, QStringLiteral(R"(INSERT INTO "OVO2"."M_KANJA" ("ID","RNO","ACTKBN","NAME","DELKBN") VALUES (%1, %2, %3, 'x', %4))")
                     .arg(id).arg(parts[0], parts[1], parts[2]));
    }
    InsertKanjaVersion(db, sample(id), QStringLiteral("nurse1"));

    const QList<StoredRow> rows = storedRows(db, id);
    QCOMPARE(rows.last().rno, expectedRno);
    QCOMPARE(rows.last().actkbn, 1);
    QCOMPARE(rows.last().delkbn, 0);
    exec(db, QStringLiteral(R"(DELETE FROM "OVO2"."M_KANJA" WHERE "ID" = 999)"));
}

void TstMntKanja::insertStoresTrimmedTextsAndNulls()
{
    DbConnection &db = m_db->connection();
    TKanjaVersion v = sample(201);
    v.KANA = QStringLiteral("  ");
    v.NAME = QStringLiteral(" \t山田　花子 ");      // the ideographic space inside and at the end stays
    v.POSTCD = QString();
    v.ADR1 = QStringLiteral("  東京都 ");
    v.ADR2 = QStringLiteral("\t");
    v.TEL = QString();
    v.KEITAI = QStringLiteral(" 090 ");
    v.FAX = QStringLiteral(" ");
    v.MAIL = QString();
    v.BIKO = QStringLiteral("　"); // an ideographic space is text
    InsertKanjaVersion(db, v, QStringLiteral("nurse1"));

    DbQuery q(db);
    q.add(QStringLiteral(R"(SELECT *, TO_CHAR("BIRTH", 'YYYY-MM-DD HH24:MI') AS BIRTHTEXT,)"));
    q.add(QStringLiteral(R"(  ABS(EXTRACT(EPOCH FROM ("INSDTM" - NOW()))) < 60 AS RECENT)"));
    q.add(QStringLiteral(R"(  FROM "OVO2"."M_KANJA" WHERE "ID" = 201)"));
    q.open();
    QCOMPARE(q.recordCount(), 1);
    QVERIFY(q.field(QStringLiteral("KANA")).isNull());
    QCOMPARE(q.field(QStringLiteral("NAME")).asString(), QStringLiteral("山田　花子"));
    QCOMPARE(q.field(QStringLiteral("SEX")).asInteger(), 1);
    QCOMPARE(q.field(QStringLiteral("BIRTHTEXT")).asString(), QStringLiteral("1950-01-02 00:00"));
    QVERIFY(q.field(QStringLiteral("POSTCD")).isNull());
    QCOMPARE(q.field(QStringLiteral("ADR1")).asString(), QStringLiteral("東京都"));
    QVERIFY(q.field(QStringLiteral("ADR2")).isNull());
    QVERIFY(q.field(QStringLiteral("TEL")).isNull());
    QCOMPARE(q.field(QStringLiteral("KEITAI")).asString(), QStringLiteral("090"));
    QVERIFY(q.field(QStringLiteral("FAX")).isNull());
    QVERIFY(q.field(QStringLiteral("MAIL")).isNull());
    QCOMPARE(q.field(QStringLiteral("BIKO")).asString(), QStringLiteral("　"));
    QCOMPARE(q.field(QStringLiteral("INSUSERID")).asString(), QStringLiteral("nurse1"));
    QVERIFY(q.field(QStringLiteral("RECENT")).value().toBool());
    QVERIFY(q.field(QStringLiteral("UPDDTM")).isNull());
    QVERIFY(q.field(QStringLiteral("UPDUSERID")).isNull());
}

void TstMntKanja::insertKeepsBirthDayInSkippedMidnight()
{
    // Tokyo's clocks jumped from 00:00 to 01:00 on 1949-04-03.
    DbConnection &db = m_db->connection();
    TKanjaVersion v = sample(202);
    v.BIRTH = QDate(1949, 4, 3);
    InsertKanjaVersion(db, v, QStringLiteral("nurse1"));

    DbQuery q(db);
    q.add(QStringLiteral(R"(SELECT * FROM "OVO2"."M_KANJA" WHERE "ID" = 202)"));
    q.open();
    QCOMPARE(q.field(QStringLiteral("BIRTH")).asDate(), QDate(1949, 4, 3));
    QVERIFY(!KanjaVersionDiffers(q, v));
}

void TstMntKanja::differences_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("differs");

    QTest::newRow("same") << "" << "" << false;
    QTest::newRow("blanks around a text") << "ADR1" << "  東京都 " << false;
    QTest::newRow("kana") << "KANA" << "ヤマダ タロオ" << true;
    QTest::newRow("name") << "NAME" << "山田 次郎" << true;
    QTest::newRow("case counts") << "MAIL" << "A@example.jp" << true;
    QTest::newRow("mobile only") << "KEITAI" << "090-1112" << true;
    QTest::newRow("emptied fax") << "FAX" << "" << true;
    QTest::newRow("remark") << "BIKO" << "備考２" << true;
    QTest::newRow("sex") << "SEX" << "0" << true;
    QTest::newRow("birth") << "BIRTH" << "1950-01-03" << true;
}

void TstMntKanja::differences()
{
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(bool, differs);

    TKanjaVersion v = sample(301);
    if (column == "KANA") v.KANA = value;
    if (column == "NAME") v.NAME = value;
    if (column == "ADR1") v.ADR1 = value;
    if (column == "MAIL") v.MAIL = value;
    if (column == "KEITAI") v.KEITAI = value;
    if (column == "FAX") v.FAX = value;
    if (column == "BIKO") v.BIKO = value;
    if (column == "SEX") v.SEX = value.toInt();
    if (column == "BIRTH") v.BIRTH = QDate::fromString(value, Qt::ISODate);

    DbQuery q(m_db->connection());
    q.add(QStringLiteral(R"(SELECT * FROM "OVO2"."M_KANJA" WHERE "ID" = 301 AND "ACTKBN" = 1)"));
    q.open();
    QCOMPARE(KanjaVersionDiffers(q, v), differs);
}

QTEST_MAIN(TstMntKanja)
#include "tst_mntkanja.moc"
