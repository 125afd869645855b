/*
 * Exercises the platform helpers for text folding, search patterns, text files, CP932, SQL
 * parameters, record sets, dialogs, error reporting, settings files and core dumps through Qt Test
 * slots. Each slot ending in _data fills columns and rows that its partner reads with QFETCH, so a
 * pair must keep the same column names and types. Dialog checks install a Dialogs::Script before
 * any box appears, queue answers with answer(), and read shown() and texts() afterwards. One check
 * reruns this same executable as a child process to watch a failure happen. The core-dump slot
 * changes process limits and is declared last.
 */
#include "platform/core/AppPaths.h"
#include "platform/core/CoreDumps.h"
#include "platform/core/Cp932.h"
#include "platform/core/DbError.h"
#include "platform/core/HalfWidth.h"
#include "platform/core/IniFile.h"
#include "platform/core/RecordSetModel.h"
#include "platform/core/SearchText.h"
#include "platform/core/SqlParams.h"
#include "platform/core/TextFile.h"
#include "platform/core/TextTrim.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/ErrorGuard.h"
#include "platform/widgets/FileDialog.h"
#include "platform/widgets/UiHelpers.h"
#include "tests/support/LogFile.h"

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>
#include <optional>
#include <sys/prctl.h>
#include <sys/resource.h>

class TstPlatform : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs these private slots in the order they are declared, and feeds each slot the
    // rows of the _data slot of the same name.
    void halfWidthFolding_data();
    void halfWidthFolding();
    void inputMethodOffFieldFolds();
    void messageBoxIsAsWideAsItsTitle();
    void inputMethodOffFieldRefusesJapanese_data();
    void inputMethodOffFieldRefusesJapanese();
    void likePatterns_data();
    void likePatterns();
    void textFileLines_data();
    void textFileLines();
    void textFileUnreadable();
    void textFileRefusesLongLines_data();
    void textFileRefusesLongLines();
    void textFileReadInPieces_data();
    void textFileReadInPieces();
    void positionalSql_data();
    void positionalSql();
    void modelSortsLargeSetStablyInMemory();
    void modelSortsTextsInJapaneseOrder_data();
    void modelSortsTextsInJapaneseOrder();
    void recordSetKeepsEveryValueAsGiven();
    void recordSetTextsFromTheDriverReadBackAsGiven();
    void modelFilterCurrentRowAndLocate();
    void dialogScriptRecordsAndAnswers();
    void dialogScriptsStack();
    void unexpectedBoxFailsTheTest_data();
    void unexpectedBoxFailsTheTest();
    void unexpectedBoxChild_data();
    void unexpectedBoxChild();
    void errorGuardReportsTheTwoStandardTexts();
    void errorGuardSaysARefusedRight_data();
    void errorGuardSaysARefusedRight();
    void iniFileKeepsValuesAndIsPrivate();
    void iniFileFarTooLargeIsLeftAlone();
    void cp932RoundTripAndMapping();
    void cp932DecodeFileAndCuts();
    void trimKeepsIdeographicSpace();
    void fileDialogFilters_data();
    void fileDialogFilters();
    void coreDumpsForbidden(); // last: the process stays without core files

private:
    LogFile m_log; // installed by the tests that read it
};

void TstPlatform::fileDialogFilters_data()
{
    // TFileDialog::qtFilter turns "description|patterns|description|patterns" into Qt's
    // "description (patterns)" form, joining filters with ";;". The first row's description
    // already ends in "(*.csv)", so nothing is appended. The second row's "(En*)" is added. In the
    // third row ";" between patterns becomes a space.
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("qt");
    QTest::newRow("pattern in the description")
        << QStringLiteral("患者情報CSV (*.csv)|*.csv") << QStringLiteral("患者情報CSV (*.csv)");
    QTest::newRow("pattern added") << QStringLiteral("Eファイル|En*") << QStringLiteral("Eファイル (En*)");
    QTest::newRow("two filters, two patterns") << QStringLiteral("テキスト|*.txt;*.csv|すべて (*.*)|*.*")
                                               << QStringLiteral("テキスト (*.txt *.csv);;すべて (*.*)");
    // A null filter gives a null Qt filter rather than a default like "all files".
    QTest::newRow("none") << QString() << QString();
}

void TstPlatform::fileDialogFilters()
{
    QFETCH(QString, filter);
    QFETCH(QString, qt);
    QCOMPARE(TFileDialog::qtFilter(filter), qt);
}

void TstPlatform::positionalSql_data()
{
    // toPositionalSql replaces each :name with ? and lists the names in order of appearance,
    // upper-cased. For example, ":b_2" is listed as "B_2". The i-th ? is bound from the i-th name.
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("plain") << "SELECT * FROM T WHERE A = :A AND B=:b_2"
                           << "SELECT * FROM T WHERE A = ? AND B=?" << QStringList{"A", "B_2"};
    // A name used twice is listed twice, once for each ? it left.
    QTest::newRow("twice") << "SELECT :X, :X"
                           << "SELECT ?, ?" << QStringList{"X", "X"};
    // Text inside single quotes is skipped, including a doubled quote inside it. In 'it''s :Y' the
    // ":Y" stays text and only :Z becomes a parameter.
    QTest::newRow("literal") << "SELECT ':NAME', '10:30', 'it''s :Y', :Z"
                             << "SELECT ':NAME', '10:30', 'it''s :Y', ?" << QStringList{"Z"};
    // In ":A::text" the name ends before "::", which stays as a cast. A colon inside a
    // double-quoted identifier is kept.
    QTest::newRow("cast") << "SELECT :A::text, \"col:B\""
                          << "SELECT ?::text, \"col:B\"" << QStringList{"A"};
    // A "--" comment runs to the end of its line. Its ":A" is ignored, and the ":B" on the next
    // line is replaced.
    QTest::newRow("comment") << "SELECT 1 -- :A\n, :B"
                             << "SELECT 1 -- :A\n, ?" << QStringList{"B"};
    // Both "10:30" and "HH24:MI" sit inside quotes, so only :D is taken even though digits and
    // letters follow their colons.
    QTest::newRow("time") << "SELECT TO_TIMESTAMP(:D || '10:30', 'YYYYMMDDHH24:MI')"
                          << "SELECT TO_TIMESTAMP(? || '10:30', 'YYYYMMDDHH24:MI')" << QStringList{"D"};
}

void TstPlatform::positionalSql()
{
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    QFETCH(QStringList, names);
    const PositionalSql p = toPositionalSql(sql);
    QCOMPARE(p.sql, expected);
    QCOMPARE(p.names, names);
}

void TstPlatform::modelSortsLargeSetStablyInMemory()
{
    // The name is "名前" followed by (i * 7919) % 1000, zero-padded to four digits so that text
    // order equals numeric order. For example, i = 1 gives 名前0919. Rows i, i+1000, i+2000 and so
    // on share a name, because 1000 * 7919 is a multiple of 1000. That gives many long runs of
    // ties for the stability check.
    const int n = 100000;
    QVector<QVector<QVariant>> rows;
    rows.reserve(n);
    for (int i = 0; i < n; ++i)
        rows.push_back({i, QStringLiteral("名前%1").arg((i * 7919) % 1000, 4, 10, QChar(u'0'))});
    RecordSetModel model;
    model.setRecordSet(RecordSet({"NO", "NAME"}, rows));

    // The field is named in lower case here, yet the NAME column is sorted, so sortByField finds
    // fields without regard to case.
    model.sortByField("name", Qt::AscendingOrder);
    for (int r = 1; r < n; ++r) {
        const QString a = model.field(r - 1, "NAME").asString(), b = model.field(r, "NAME").asString();
        // QString's <= compares UTF-16 code units. The common prefix and the ASCII digits make
        // that agree with the zero-padded numbers.
        QVERIFY(a <= b);
        // Rows were added in NO order, so equal names must come out with rising NO if the sort
        // keeps the order rows had before it.
        if (a == b)
            QVERIFY(model.field(r - 1, "NO").asInteger() < model.field(r, "NO").asInteger()); // stable
    }
    // Sorting descending by NO puts row 99999 first. data() on index (0, 0) shows it as text, so
    // the view's indexes read through the sorted order as well.
    model.sortByField("NO", Qt::DescendingOrder);
    QCOMPARE(model.field(0, "NO").asInteger(), n - 1);
    QCOMPARE(model.data(model.index(0, 0)).toString(), QString::number(n - 1));
}

void TstPlatform::modelSortsTextsInJapaneseOrder_data()
{
    // Ascending "kana" puts the null row 3 before the empty row 4, then アオキ, あさの, いとう, ｳｴﾉ, わたなべ.
    // Kana sort by sound whatever their script or width, and descending is the exact reverse.
    QTest::addColumn<QStringList>("texts"); // "NULL" stands for NULL
    QTest::addColumn<QList<int>>("ascending"); // the rows in their sorted order
    QTest::addColumn<QList<int>>("descending");
    // Hiragana and katakana of one sound sort together, full and half width alike, and
    // not by their code points (which put every katakana after every hiragana).
    QTest::newRow("kana") << QStringList{"わたなべ", "アオキ", "いとう", "NULL", "", "ｳｴﾉ", "あさの"}
                          << QList<int>{3, 4, 1, 6, 2, 5, 0} << QList<int>{0, 5, 2, 6, 1, 4, 3};
    // Equal names keep the order they were read in, either way.
    QTest::newRow("equal names") << QStringList{"さとう", "NULL", "かとう", "さとう", "NULL", "かとう"}
                                 << QList<int>{1, 4, 2, 5, 0, 3} << QList<int>{0, 3, 2, 5, 1, 4};
    // Ascending gives "10", "9", "a", "A", "b", "Ｂ". Digits compare as characters, so "10"
    // precedes "9". A lower-case letter precedes its capital, and the full-width Ｂ follows b.
    // Descending is the exact reverse of that list.
    QTest::newRow("letters and digits") << QStringList{"b", "A", "10", "a", "9", "Ｂ"} << QList<int>{2, 4, 3, 1, 0, 5}
                                        << QList<int>{5, 0, 1, 3, 4, 2};
}

void TstPlatform::modelSortsTextsInJapaneseOrder()
{
    QFETCH(QStringList, texts);
    QFETCH(QList<int>, ascending);
    QFETCH(QList<int>, descending);
    QVector<QVector<QVariant>> rows;
    for (int i = 0; i < texts.size(); ++i)
        rows.push_back({i, texts[i] == "NULL" ? QVariant(QMetaType(QMetaType::QString)) : QVariant(texts[i])});
    RecordSetModel model;
    model.setRecordSet(RecordSet({"NO", "NAME"}, rows));
    // Both orders run on one model, the descending sort starting from the rows as the ascending
    // sort left them.
    for (const auto &[order, expected] :
         {std::pair{Qt::AscendingOrder, ascending}, std::pair{Qt::DescendingOrder, descending}}) {
        // "Name" in mixed case still finds the NAME column.
        model.sortByField("Name", order);
        QList<int> got;
        for (int r = 0; r < model.rowCount(); ++r)
            got << model.field(r, "NO").asInteger();
        QCOMPARE(got, expected);
    }
}

void TstPlatform::recordSetKeepsEveryValueAsGiven()
{
    // Each column gets its values' own form; a value that does not fit it (another type,
    // a local time, an invalid date) keeps the column as plain values, read back unchanged.
    const QDateTime wall(QDate(1949, 4, 3), QTime(0, 30), Qt::UTC);
    // Row 0 has one value of each type. qlonglong(1) << 40 is 1099511627776, which does not fit an
    // int. Row 1 holds typed nulls of the same types. Row 2 holds extremes: the smallest int and
    // qlonglong, -0.0, an invalid date, and a date-time in local time rather than UTC. MIXED mixes
    // int, text and a null int. LATE starts with an invalid QVariant, then a null string, then an
    // empty string.
    const QVector<QVector<QVariant>> rows{
        {1, qlonglong(1) << 40, 2.5, QDate(2024, 2, 29), wall, QStringLiteral("患者"), true, 7, QVariant()},
        {QVariant(QMetaType(QMetaType::Int)), QVariant(QMetaType(QMetaType::LongLong)),
         QVariant(QMetaType(QMetaType::Double)), QVariant(QMetaType(QMetaType::QDate)),
         QVariant(QMetaType(QMetaType::QDateTime)), QString(), QVariant(QMetaType(QMetaType::Bool)),
         QStringLiteral("x"), QVariant(QMetaType(QMetaType::QString))},
        {std::numeric_limits<int>::min(), std::numeric_limits<qlonglong>::min(), -0.0, QDate(),
         QDateTime(QDate(2024, 1, 1), QTime(9, 0)), QStringLiteral("患者"), false, QVariant(QMetaType(QMetaType::Int)),
         QStringLiteral("")},
    };
    const RecordSet records({"I", "L", "F", "D", "T", "S", "B", "MIXED", "LATE"}, rows);
    QCOMPARE(records.rowCount(), rows.size());
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < records.fieldCount(); ++c) {
            const QVariant v = records.value(r, c);
            const QString where = QStringLiteral("row %1 column %2").arg(r).arg(records.fieldNames().at(c));
            // A null must stay null and a value must stay a value. Type and value are compared
            // only for non-null cells, since an invalid QVariant and a typed null differ in type
            // id.
            QVERIFY2(v.isNull() == rows[r][c].isNull(), qPrintable(where));
            if (!v.isNull()) {
                QVERIFY2(v.typeId() == rows[r][c].typeId(), qPrintable(where));
                QVERIFY2(v == rows[r][c], qPrintable(where));
            }
            // QDateTime equality can hold across time specs, so the spec is checked on its own.
            // That keeps a local time from coming back as UTC or the reverse.
            if (rows[r][c].typeId() == QMetaType::QDateTime && !v.isNull())
                QVERIFY2(v.toDateTime().timeSpec() == rows[r][c].toDateTime().timeSpec(), qPrintable(where));
        }
    // The empty string in row 2 of LATE must not turn into a null.
    QVERIFY(!records.value(2, 8).isNull());
    // field() looks names up without regard to case, and asDateTime returns the UTC value stored
    // in row 0.
    QCOMPARE(records.field(0, "t").asDateTime(), wall);
}

void TstPlatform::recordSetTextsFromTheDriverReadBackAsGiven()
{
    // Texts added as the driver hands them over, beside the same given as values: names
    // that repeat, notes that hardly repeat (past the point where a column stops looking
    // its texts up), empty and null strings, NULLs before the first text, and texts that
    // arrive in a column of numbers.
    RecordSet::Builder builder({"NAME", "NOTE", "LATE", "NUMBER"});
    // expected holds the 4 values of each row in the order they were added, so cell (r, c) is
    // entry r * 4 + c. For example, row 2 column 1 is entry 9.
    QVector<QVariant> expected;
    const int rows = 12000;
    for (int r = 0; r < rows; ++r) {
        // For every tenth row the name is a null string. Rows ending in 5 get an empty string. All
        // others get one of 37 repeating names, "患者0" to "患者36".
        const QString name = r % 10 == 0 ? QString() : r % 5 == 0 ? QString("") : QStringLiteral("患者%1").arg(r % 37);
        // Up to 9000 different notes, each ending in a character outside the Basic Multilingual
        // Plane, so the column holds surrogate pairs.
        const QString note = QStringLiteral("記録%1 𠮷").arg(r % 9000);
        // Rows 0 to 2 of LATE are typed nulls added as values. From row 3 on, texts "後0" to "後2"
        // come in through addText.
        const QVariant late =
            r < 3 ? QVariant(QMetaType(QMetaType::QString)) : QVariant(QStringLiteral("後%1").arg(r % 3));
        // Odd rows add an int and even rows add its digits as driver text, so one column mixes
        // numbers and texts.
        const QVariant number = r % 2 ? QVariant(r) : QVariant(QString::number(r));
        // Values go in column by column, four per row. The builder ends the row after the fourth
        // field of the column list.
        builder.addText(name);
        builder.add(note);
        if (late.isNull())
            builder.add(late);
        else
            builder.addText(late.toString());
        if (number.typeId() == QMetaType::QString)
            builder.addText(number.toString());
        else
            builder.add(number);
        expected << QVariant(name) << QVariant(note) << late << number;
    }
    const RecordSet records = builder.finish();
    QCOMPARE(records.rowCount(), rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 4; ++c) {
            const QVariant want = expected.at(r * 4 + c), got = records.value(r, c);
            // The check requires equal null-ness, equal type id and equal value. The message shows
            // the value actually read back.
            QVERIFY2(got.isNull() == want.isNull() && got.typeId() == want.typeId() && got == want,
                     qPrintable(QStringLiteral("row %1 column %2: %3").arg(r).arg(c).arg(got.toString())));
        }
}

void TstPlatform::modelFilterCurrentRowAndLocate()
{
    RecordSetModel model;
    // The spy counts currentRowChanged across all the steps below.
    QSignalSpy spy(&model, &RecordSetModel::currentRowChanged);
    // Loading a record set makes row 0 current and emits the signal once.
    model.setRecordSet(RecordSet({"K", "DEL"}, {{1, 0}, {2, 1}, {3, 0}, {4, QVariant()}}));
    QCOMPARE(model.currentRow(), 0);
    QCOMPARE(spy.count(), 1);
    // The filter keeps rows whose DEL reads as 0. K = 1 and K = 3 pass, and so does K = 4, whose
    // null DEL reads as 0 through asInteger. K = 2 is dropped, leaving 3 rows.
    model.setFilter([](const RecordSet &rs, int r) { return rs.field(r, "DEL").asInteger() == 0; });
    QCOMPARE(model.rowCount(), 3);
    // locate() matches the field name without regard to case and makes the found row current.
    QVERIFY(model.locate("k", 3));
    QCOMPARE(model.currentField("K").asInteger(), 3);
    // locate() searches only the rows the filter shows and returns false when the key is among the
    // hidden ones.
    QVERIFY(!model.locate("K", 2)); // filtered out
    // After sorting, K = 4 is in row 0, yet the current record is still the one with K = 3, not
    // whatever now sits at its old row number.
    model.sortByField("K", Qt::DescendingOrder);
    QCOMPARE(model.currentField("K").asInteger(), 3); // the current record stays current
    QCOMPARE(model.field(0, "K").asInteger(), 4);
    // An empty filter function shows every row again.
    model.setFilter({});
    QCOMPARE(model.rowCount(), 4);
    // With no rows there is no current row (-1), and currentField returns a null.
    model.setRecordSet(RecordSet({"K"}, {}));
    QCOMPARE(model.currentRow(), -1);
    QVERIFY(model.currentField("K").isNull());
}

void TstPlatform::dialogScriptRecordsAndAnswers()
{
    // A box shown with an empty caption, and every message() box, takes this title.
    Dialogs::setApplicationTitle(QStringLiteral("身体拘束管理支援「Kovo」"));
    Dialogs::Script script;
    // Answers are used in the order queued: the first question gets false, the second true.
    script.answer(false);
    script.answer(true);
    QVERIFY(!Dialogs::question(nullptr, "OVO2", QStringLiteral("削除しますか？")));
    QVERIFY(Dialogs::question(nullptr, "OVO2", QStringLiteral("もう一度？")));
    Dialogs::warning(nullptr, "W", QStringLiteral("警告"));
    Dialogs::message(nullptr, QStringLiteral("普通"));
    Dialogs::warning(nullptr, QString(), QStringLiteral("見出しなし"));
    // shown() records every box, warnings and messages included, not just questions, so five boxes
    // appear here.
    QCOMPARE(script.shown().size(), 5);
    // Box 4 was a warning with an empty caption, so the application title replaced it.
    QCOMPARE(script.shown()[4].caption, QStringLiteral("身体拘束管理支援「Kovo」"));
    QCOMPARE(script.shown()[0].caption, QStringLiteral("OVO2"));
    QCOMPARE(script.shown()[0].icon, Dialogs::Icon::Question);
    // Questions show Yes and No buttons with their accelerator marks.
    QCOMPARE(script.shown()[0].buttons, (QStringList{"はい(&Y)", "いいえ(&N)"}));
    QCOMPARE(script.shown()[2].icon, Dialogs::Icon::Warning);
    QCOMPARE(script.shown()[2].buttons, QStringList{"OK"});
    QCOMPARE(script.shown()[3].caption, QStringLiteral("身体拘束管理支援「Kovo」"));
    // message() shows no icon, and texts() lists the box texts in the same order as shown().
    QCOMPARE(script.shown()[3].icon, Dialogs::Icon::None);
    QCOMPARE(script.texts().at(3), QStringLiteral("普通"));
}

// A helper's script answers while it lives; the script before it then answers again.
void TstPlatform::dialogScriptsStack()
{
    Dialogs::Script outer;
    outer.answer(false);
    {
        Dialogs::Script inner;
        inner.answer(true);
        // Only the innermost live script answers. The outer script's queued false is left for
        // later.
        QVERIFY(Dialogs::question(nullptr, "OVO2", QStringLiteral("内側")));
        QCOMPARE(inner.texts(), QStringList{"内側"});
    }
    // Once the inner script is gone, the outer one answers again with the false it kept queued.
    QVERIFY(!Dialogs::question(nullptr, "OVO2", QStringLiteral("外側")));
    QCOMPARE(outer.texts(), QStringList{"外側"});
}

// Run as a program of its own (unexpectedBoxChild below), a box that the test did not expect
// fails its test function, naming the box; a question is answered No, and the program goes on.
void TstPlatform::unexpectedBoxFailsTheTest_data()
{
    QTest::addColumn<QString>("child");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("answeredNo");
    // Kinds 0 and 1 fail on a question, yet the question returns No and the child prints "answered
    // No". Kinds 2 and 3 fail without a question returning No.
    QTest::newRow("no script") << "no script"
                               << "A message box that no script answers: [OVO2] 削除しますか？" << true;
    QTest::newRow("no answer queued") << "no answer queued"
                                      << "A question that no answer was queued for: [OVO2] 削除しますか？" << true;
    QTest::newRow("never looked at") << "never looked at"
                                     << "A message box that the test did not look at: [OVO2] 保存しました。" << false;
    QTest::newRow("answer left over") << "answer left over"
                                      << "1 answer(s) queued for questions that were never asked" << false;
}

void TstPlatform::unexpectedBoxFailsTheTest()
{
    QFETCH(QString, child);
    QFETCH(QString, failure);
    QFETCH(bool, answeredNo);
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child checks this variable and runs its body only when it is set.
    env.insert(QStringLiteral("KOVO_UNSCRIPTED_CHILD"), QStringLiteral("1"));
    program.setProcessEnvironment(env);
    // The argument "function:tag" makes Qt Test run only that function with that data row. The
    // tags here must match the rows of unexpectedBoxChild_data.
    program.start(QCoreApplication::applicationFilePath(), {QStringLiteral("unexpectedBoxChild:") + child});
    QVERIFY(program.waitForFinished(60000));
    const QString out = QString::fromUtf8(program.readAllStandardOutput());
    // Qt Test's exit code counts the failed functions, so 1 means the child failed exactly once.
    QCOMPARE(program.exitCode(), 1);
    // Qt Test prints each failure as "FAIL!  : Class::function(tag) message". The search pins both
    // the row and the text of the failure.
    QVERIFY2(out.contains(QStringLiteral("FAIL!  : TstPlatform::unexpectedBoxChild(%1) %2").arg(child, failure)),
             qPrintable(out));
    // "answered No" appears only when the question returned false and the child carried on past
    // the failure.
    QCOMPARE(out.contains(QStringLiteral("answered No")), answeredNo);
}

void TstPlatform::unexpectedBoxChild_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("no script") << 0;
    QTest::newRow("no answer queued") << 1;
    QTest::newRow("never looked at") << 2;
    QTest::newRow("answer left over") << 3;
}

void TstPlatform::unexpectedBoxChild()
{
    // In an ordinary run this function skips, so its deliberate failures show only in the child.
    if (qEnvironmentVariableIsEmpty("KOVO_UNSCRIPTED_CHILD"))
        QSKIP("run by unexpectedBoxFailsTheTest");
    QFETCH(int, kind);
    // Kind 0 runs with no script at all. Every other kind gets one that lives until this function
    // returns.
    std::optional<Dialogs::Script> script;
    if (kind > 0)
        script.emplace();
    // Kind 0 asks with no script, and kind 1 asks a script with nothing queued. Both must come
    // back false.
    if (kind <= 1 && !Dialogs::question(nullptr, "OVO2", QStringLiteral("削除しますか？")))
        qInfo("answered No");
    // Kind 2 shows a box under a script whose shown() and texts() are never read.
    if (kind == 2)
        Dialogs::information(nullptr, "OVO2", QStringLiteral("保存しました。"));
    // Kind 3 queues an answer that no question uses.
    if (kind == 3)
        script->answer(true);
}

void TstPlatform::errorGuardReportsTheTwoStandardTexts()
{
    Dialogs::Script script;
    // run() returns true when the callable returns and false when it throws.
    QVERIFY(ErrorGuard::run(nullptr, nullptr, [] {}));
    QVERIFY(!ErrorGuard::run(nullptr, nullptr, [] { throw DbError("ERROR: boom"); }));
    QVERIFY(!ErrorGuard::run(nullptr, nullptr, [] { throw std::runtime_error("bad"); }));
    // SilentAbort makes run() return false without a box. Three throws above leave only two texts.
    QVERIFY(!ErrorGuard::run(nullptr, nullptr, [] { throw SilentAbort(); }));
    // A database error's text follows a fixed lead and "\r\nエラー内容: ". Any other std::exception
    // follows a fixed lead and ": ".
    QCOMPARE(script.texts(),
             (QStringList{QStringLiteral("データベースエラーが発生しました。\r\nエラー内容: ERROR: boom"),
                          QStringLiteral("予期せぬエラーが発生しました: bad")}));

    // A write refused for another user's change: the words of its reason, as a warning, with
    // nothing given to the program beforehand; a rule's refusal in the window's own words.
    script.clear();
    // A refusal built from a TWriteRefusal value shows that value's fixed text. One built from a
    // string shows the string as it is.
    QVERIFY(!ErrorGuard::run(nullptr, nullptr, [] { throw WriteRefused(TWriteRefusal::Deleted); }));
    QVERIFY(!ErrorGuard::run(nullptr, nullptr, [] { throw WriteRefused(TWriteRefusal::ChangedElsewhere); }));
    QVERIFY(!ErrorGuard::run(nullptr, nullptr, [] { throw WriteRefused(QStringLiteral("重複しています。")); }));
    QCOMPARE(script.shown().size(), 3);
    QCOMPARE(script.shown()[0].icon, Dialogs::Icon::Warning);
    QCOMPARE(script.shown()[0].caption, Dialogs::applicationTitle());
    QCOMPARE(
        script.texts(),
        (QStringList{QStringLiteral("削除済です。"),
                     QStringLiteral("他の端末で変更されています。最新の情報を表示してから、もう一度操作してください。"),
                     QStringLiteral("重複しています。")}));

    // A window's own words come first, the driver's text follows.
    script.clear();
    const ErrorGuard::OwnWords words{QStringLiteral("OVO2"), QStringLiteral("更新に失敗しました。")};
    // The window's own caption and lead replace the standard database lead, and the driver's text
    // still follows after "\r\nエラー内容: ".
    QVERIFY(!ErrorGuard::run(
        nullptr, nullptr, [] { throw DbError("ERROR: boom"); }, words));
    // A WriteRefused message is shown unchanged, even when the window brings its own words.
    QVERIFY(!ErrorGuard::run(
        nullptr, nullptr, [] { throw WriteRefused(QStringLiteral("変更")); }, words));
    QCOMPARE(script.shown()[0].caption, QStringLiteral("OVO2"));
    QCOMPARE(script.shown()[0].icon, Dialogs::Icon::Warning);
    QCOMPARE(script.texts(),
             (QStringList{QStringLiteral("更新に失敗しました。\r\nエラー内容: ERROR: boom"), QStringLiteral("変更")}));
}

void TstPlatform::errorGuardSaysARefusedRight_data()
{
    QTest::addColumn<QString>("driverText");
    QTest::addColumn<QString>("shown");

    const QString refused = QStringLiteral("この操作を行う権限がありません。");
    // Each driver text carries this tail after a ";". Only the part before the ";" reaches the
    // log.
    const QString tail = QStringLiteral(";\nError while executing the query ");
    // This English message from the server is not shown; the user sees the standard refusal alone.
    QTest::newRow("a grant the role lacks")
        << QStringLiteral("ERROR: permission denied for table D_RESTRAINT") + tail << refused;
    // This server message is the system's own words, so it follows the refusal after "\r\n",
    // without its "ERROR: " prefix or the tail.
    QTest::newRow("the owner's rule in the system's words")
        << QStringLiteral("ERROR: 説明済みの解除は「更新者」以上の権限が必要です。") + tail
        << refused + QStringLiteral("\r\n説明済みの解除は「更新者」以上の権限が必要です。");
    QTest::newRow("a quoted name in the system's words")
        << QStringLiteral("ERROR: \"M_SUSER\" の「RANK」は管理者だけが変更できます。") + tail
        << refused + QStringLiteral("\r\n\"M_SUSER\" の「RANK」は管理者だけが変更できます。");
    // This Japanese server message names a table and is not shown; only the standard refusal
    // appears.
    QTest::newRow("a server that speaks Japanese names its table bare")
        << QStringLiteral("ERROR: テーブルD_RESTRAINTへのアクセスが拒否されました") + tail << refused;
    QTest::newRow("the owner's rule in English") << QStringLiteral("ERROR: rank too low") + tail << refused;
}

// A statement the server refused for the user's rights is said as the program's own rank
// checks say it: a warning under the application title, with the server's message only when
// it is the system's own words. The log keeps the server's whole text and the routine.
void TstPlatform::errorGuardSaysARefusedRight()
{
    QFETCH(QString, driverText);
    QFETCH(QString, shown);
    // start() installs the log, and mark() sets the point from which sinceMark() reads, so only
    // this call's lines are checked.
    m_log.start();
    m_log.mark();
    Dialogs::Script script;
    QVERIFY(!ErrorGuard::run(
        nullptr, nullptr, [&] { throw DbError(driverText, QStringLiteral("42501"), "data/CaseStore.cpp", "Delete"); }));
    QCOMPARE(script.shown().size(), 1);
    QCOMPARE(script.shown()[0].icon, Dialogs::Icon::Warning);
    QCOMPARE(script.shown()[0].caption, Dialogs::applicationTitle());
    QCOMPARE(script.shown()[0].text, shown);
    const QString logged = m_log.sinceMark();
    // The log line holds the shown text with "\r\n" turned into " / ", so each entry stays on one
    // line.
    QVERIFY2(logged.contains(QString(shown).replace(QStringLiteral("\r\n"), QStringLiteral(" / "))),
             qPrintable(logged));
    // section(u';', 0, 0) cuts the driver text at its first ";". For the first row that gives
    // "ERROR: permission denied for table D_RESTRAINT".
    QVERIFY2(logged.contains(driverText.section(u';', 0, 0)), qPrintable(logged));
    QVERIFY2(logged.contains(QStringLiteral("in CaseStore::Delete")), qPrintable(logged));

    // The same refusal in a window that words its failures itself.
    script.clear();
    const ErrorGuard::OwnWords words{QStringLiteral("OVO2"), QStringLiteral("更新に失敗しました。")};
    QVERIFY(!ErrorGuard::run(
        nullptr, nullptr, [&] { throw DbError(driverText, QStringLiteral("42501"), "x.cpp", "f"); }, words));
    QCOMPARE(script.shown()[0].caption, QStringLiteral("OVO2"));
    // Own words change only the caption. The refusal text is shown in place of the window's lead
    // text, not after it.
    QCOMPARE(script.texts(), QStringList{shown});
}

// A file far larger than any settings file is neither read nor written over.
void TstPlatform::iniFileFarTooLargeIsLeftAlone()
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("ovo2.ini");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The comment line alone is IniFile::MaxFileBytes bytes long, so the file is larger than the
    // limit by its header.
    file.write("[OVODB]\nSOURCE=KOVO\n;" + QByteArray(IniFile::MaxFileBytes, 'x') + "\n");
    file.close();
    // The file's bytes are kept to prove later that no write or delete changed them.
    const QByteArray before = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();

    IniFile ini(path);
    // The size check happens at construction, before any read or write is attempted.
    QVERIFY(ini.refused());
    QCOMPARE(ini.refusalText(),
             QStringLiteral("設定ファイル「%1」が大きすぎるため読み込めません。"
                            "設定ファイルは1MBまでです。ファイルを確認してください。")
                 .arg(path));
    QString value = QStringLiteral("untouched");
    // A refused read returns false and leaves the out value as it was.
    QVERIFY(!ini.readString("OVODB", "SOURCE", value));
    QCOMPARE(value, QStringLiteral("untouched"));
    // A refused write or delete returns false and must not touch the file.
    QVERIFY(!ini.writeString("OVODB", "SOURCE", "other"));
    QVERIFY(!ini.deleteKey("OVODB", "SOURCE"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);

    // A missing file is not refused, so its refusal text is empty.
    QVERIFY(IniFile(tmp.filePath("missing.ini")).refusalText().isEmpty());
}

void TstPlatform::iniFileKeepsValuesAndIsPrivate()
{
    QTemporaryDir tmp;
    const QString folder = tmp.path() + "/cfg/OVO2";
    // Neither the folder nor the file exists yet; the first write must create both.
    IniFile ini(folder + "/ovo2.ini");
    QString value = "untouched";
    QVERIFY(!ini.exists());
    // Reading a missing file returns false and keeps the default.
    QVERIFY(!ini.readString("OVODB", "SOURCE", value));
    QCOMPARE(value, QStringLiteral("untouched"));

    // A value with a comma is stored whole.
    QVERIFY(ini.writeString("OVODB", "SOURCE", "a,b"));
    QVERIFY(ini.writeInteger("Kovo", "Days", 30));
    // "Kovo" and "kovo" name one section. The value keeps its ";" and "=", which the file's own
    // syntax also uses.
    QVERIFY(ini.writeString("kovo", "NAME", QStringLiteral("病棟 ;=x")));
    // Sections and keys are found without regard to case.
    QVERIFY(ini.readString("ovodb", "source", value));
    QCOMPARE(value, QStringLiteral("a,b"));
    int days = 0;
    QVERIFY(ini.readInteger("KOVO", "DAYS", days));
    QCOMPARE(days, 30);
    QCOMPARE(ini.readString("KOVO", "name", QString()), QStringLiteral("病棟 ;=x"));
    // Writing "Source" replaces the existing SOURCE key instead of adding a second one.
    QVERIFY(ini.writeString("OVODB", "Source", "c"));
    QCOMPARE(ini.readString("OVODB", "SOURCE", QString()), QStringLiteral("c"));
    QVERIFY(ini.deleteKey("OVODB", "SOURCE"));
    QVERIFY(!ini.readString("OVODB", "SOURCE", value));

    // Blanks and quotes at the ends of a value survive the trip through the file.
    for (const QString &kept :
         {QStringLiteral(" pass word "), QStringLiteral("\tx"), QStringLiteral("'a'"), QStringLiteral("\"b\""),
          QStringLiteral("\"c"), QStringLiteral("　病棟　"), QStringLiteral("x]")}) {
        QVERIFY(ini.writeString("OVODB", "PASS", kept));
        // Each value is read through a fresh IniFile on the same path, so it survives the trip
        // through the file, not just a copy held in memory.
        QCOMPARE(IniFile(ini.path()).readString("OVODB", "PASS", QString()), kept);
    }
    // A value written by hand in quotes is read without them.
    QFile handWritten(tmp.path() + "/hand.ini");
    QVERIFY(handWritten.open(QIODevice::WriteOnly));
    // Blanks around "=" and outside the quotes are dropped, the quotes are removed, and the blanks
    // inside them stay.
    handWritten.write("[BACKUP]\r\nOUTPATH = \" /srv/backup \" \r\n");
    handWritten.close();
    QCOMPARE(IniFile(handWritten.fileName()).readString("BACKUP", "OUTPATH", QString()),
             QStringLiteral(" /srv/backup "));
    // A section written twice by hand: the value written is the value read, from the first.
    QFile twice(tmp.path() + "/twice.ini");
    QVERIFY(twice.open(QIODevice::WriteOnly));
    // [OVODB] and [ovodb] are one section written twice, with [Print] between them.
    twice.write("[OVODB]\nSOURCE=first\n[Print]\nCopies=1\n[ovodb]\nSOURCE=second\n");
    twice.close();
    IniFile twiceIni(twice.fileName());
    QCOMPARE(twiceIni.readString("OVODB", "SOURCE", QString()), QStringLiteral("first"));
    // The write changes the first copy, the one reads take, so the next read returns "new".
    QVERIFY(twiceIni.writeString("OVODB", "SOURCE", "new"));
    QCOMPARE(twiceIni.readString("OVODB", "SOURCE", QString()), QStringLiteral("new"));

    // The file may be read and written only by its owner, and the created folder only read,
    // written and entered by its owner.
    QCOMPARE(QFile::permissions(ini.path()) & 0x0777, QFile::ReadUser | QFile::WriteUser);
    QCOMPARE(QFile::permissions(folder) & 0x0777, QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

void TstPlatform::cp932RoundTripAndMapping()
{
    const QString text = QStringLiteral("髙橋①～ーｱｲｳ ABC");
    // Encoding then decoding returns the text unchanged, half-width kana and ASCII included.
    const QByteArray bytes = Cp932::encode(text);
    QCOMPARE(bytes.left(4), QByteArray("\xFB\xFC\x8B\xB4", 4)); // 髙 in the IBM extension rows
    QCOMPARE(Cp932::decode(bytes), text);

    // JIS forms map to the Windows forms CP932 has; anything else becomes "?".
    QCOMPARE(Cp932::encode(QStringLiteral("\u301C\u2212\u2016\u00A2\u00A3\u00AC\u2014")),
             Cp932::encode(QStringLiteral("\uFF5E\uFF0D\u2225\uFFE0\uFFE1\uFFE2\u2015")));
    // é and the emoji have no CP932 form. Each becomes a single "?", even though the emoji is two
    // UTF-16 units.
    QCOMPARE(Cp932::encode(QStringLiteral("a\u00E9b😀c")), QByteArray("a?b?c"));
    // A lead byte followed by a zero byte does not swallow the character before it.
    QCOMPARE(Cp932::decode(QByteArray("a\x81\x00z", 4)).at(0), QChar(u'a'));
    // A byte that starts no CP932 character decodes to U+FFFD.
    QVERIFY(Cp932::decode(QByteArray("a\xFFz")).contains(QChar(0xFFFD)));
}

void TstPlatform::cp932DecodeFileAndCuts()
{
    // A UTF-8 mark selects UTF-8 and is dropped from the text.
    QCOMPARE(Cp932::decodeFile(QByteArray("\xEF\xBB\xBF") + QStringLiteral("患者").toUtf8()), QStringLiteral("患者"));
    // The mark FF FE selects UTF-16 little endian. The loop writes each character's low byte
    // before its high byte.
    QByteArray utf16("\xFF\xFE", 2);
    for (QChar c : QStringLiteral("患者"))
        utf16 += char(c.unicode() & 0xFF), utf16 += char(c.unicode() >> 8);
    QCOMPARE(Cp932::decodeFile(utf16), QStringLiteral("患者"));
    QCOMPARE(Cp932::decodeFile(Cp932::encode(QStringLiteral("患者"))), QStringLiteral("患者"));
    // Without a mark: valid UTF-8 with multi-byte sequences is UTF-8, anything else CP932.
    QCOMPARE(Cp932::decodeFile(QStringLiteral("1,山田 太郎,ﾔﾏﾀﾞ").toUtf8()), QStringLiteral("1,山田 太郎,ﾔﾏﾀﾞ"));
    QCOMPARE(Cp932::decodeFile(Cp932::encode(QStringLiteral("1,ﾔﾏﾀﾞ,山田"))), QStringLiteral("1,ﾔﾏﾀﾞ,山田"));
    QCOMPARE(Cp932::decodeFile(Cp932::encode(QStringLiteral("鈴木一郎"))), QStringLiteral("鈴木一郎"));
    // Plain ASCII reads the same in either encoding.
    QCOMPARE(Cp932::decodeFile(QByteArray("1,abc")), QStringLiteral("1,abc"));
    // Halves of surrogate pairs alone in UTF-16 are undecodable; a whole pair stays.
    const QByteArray broken("\xFF\xFE"
                            "a\0"
                            "\x3D\xD8"
                            "b\0"
                            "\x00\xDE"
                            "\x3D\xD8\x00\xDE"
                            "\x3D\xD8",
                            16);
    QCOMPARE(Cp932::decodeFile(broken), QStringLiteral("a\uFFFDb\uFFFD😀\uFFFD"));

    // The two kanji take two bytes each and the three half-width kana one byte each: 4 + 3 = 7.
    QCOMPARE(Cp932::byteLength(QStringLiteral("山田ﾀﾛｳ")), 7);
    // leftBytes never splits a character. 山田 fills 4 of the 5 bytes, and 太 would need bytes 5 and
    // 6.
    QCOMPARE(Cp932::leftBytes(QStringLiteral("山田太郎"), 5), QStringLiteral("山田"));
    // "ab" takes 2 bytes. 山 would end at byte 4, past the limit of 3.
    QCOMPARE(Cp932::leftBytes(QStringLiteral("ab山"), 3), QStringLiteral("ab"));
    // The emoji is counted as the one "?" byte it encodes to, so "a" plus the emoji fit in 2 bytes
    // and the pair stays whole.
    QCOMPARE(Cp932::leftBytes(QStringLiteral("a😀b"), 2), QStringLiteral("a😀"));
    // A lone first half is a character of its own, not the start of the pair after it.
    const QString loneHalf = QString(QChar(0xD83D)) + QStringLiteral("😀");
    // The lone half counts as one byte and the pair after it as one more, so 2 bytes keep all
    // three units and 1 byte keeps the lone half alone.
    QCOMPARE(Cp932::leftBytes(loneHalf, 2), loneHalf);
    QCOMPARE(Cp932::leftBytes(loneHalf, 1), loneHalf.left(1));
}

void TstPlatform::trimKeepsIdeographicSpace()
{
    // Spaces, tabs, CR, LF and control characters are cut from both ends, but U+3000 is kept as
    // part of the text.
    QCOMPARE(trimBlanks(QStringLiteral(" \t\r\n\u3000山田\u3000 \x01")), QStringLiteral("\u3000山田\u3000"));
    // A text of blanks only trims to empty.
    QCOMPARE(trimBlanks(QStringLiteral("   ")), QString());
}

void TstPlatform::textFileLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    // The UTF-8 literal is converted to QString before being encoded to CP932.
    QTest::newRow("CP932, CR LF") << Cp932::encode("山田,1\r\n鈴木,2\r\n") << QStringList{"山田,1", "鈴木,2"};
    // A last line without a break is still a line, and the mark does not appear in the first line.
    QTest::newRow("UTF-8 with mark, LF, no last break")
        << QByteArray("\xEF\xBB\xBF") + QStringLiteral("山田,1\n鈴木,2").toUtf8() << QStringList{"山田,1", "鈴木,2"};
    QTest::newRow("UTF-8 without mark") << QStringLiteral("山田,1\r\n鈴木,2\r\n").toUtf8()
                                        << QStringList{"山田,1", "鈴木,2"};
    // A blank line inside the file is kept, while the final break adds no empty line.
    QTest::newRow("blank line inside kept") << QByteArray("a\r\n\r\nb\r\n") << QStringList{"a", "", "b"};
    // An empty file has no lines at all, not one empty line.
    QTest::newRow("empty file") << QByteArray() << QStringList();
}

void TstPlatform::textFileLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lines.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    QCOMPARE(readTextFileLines(path), lines);
}

// Read a few bytes at a time, a file gives the lines and the count of its whole text,
// whatever falls on the border of two pieces: a character, a CR LF, a byte order mark.
void TstPlatform::textFileReadInPieces_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The text mixes a blank line, a lone CR, a lone LF, a character outside the Basic
    // Multilingual Plane and half-width kana, so piece borders fall inside characters and between
    // CR and LF.
    const QString text = QStringLiteral("山田,1\r\n\r\n鈴木\r花子\n𠮷野家,ｶﾅ\r\n");
    const QByteArray cp932 = Cp932::encode(text);
    QByteArray utf16("\xFF\xFE");
    utf16.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    QTest::newRow("CP932") << cp932;
    QTest::newRow("CP932, no break at the end") << cp932.chopped(2);
    QTest::newRow("CP932, broken bytes") << QByteArray("a\x81\nb\x82\r\n\xFF\r");
    QTest::newRow("UTF-8") << text.toUtf8();
    QTest::newRow("UTF-8, mark") << QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    // The bad byte comes after all the valid UTF-8. A reader that judged the encoding from its
    // first pieces would decode the file differently from decodeFile, which reads it all as CP932.
    QTest::newRow("UTF-8 broken late reads as CP932") << text.toUtf8() + QByteArray("x\xE5\n");
    QTest::newRow("UTF-16") << utf16;
    QTest::newRow("UTF-16, odd byte at the end") << utf16 + QByteArray("a");
    // A second mark after the first and a lone first half are text to decode, not marks or pairs.
    QTest::newRow("UTF-16, lone surrogate, second mark") << QByteArray("\xFF\xFE\xFF\xFE\x3D\xD8\n\x00a\x00");
    QTest::newRow("only breaks") << QByteArray("\r\n\r\r\n\n");
    QTest::newRow("CR at the very end") << QByteArray("a\r");
}

void TstPlatform::textFileReadInPieces()
{
    QFETCH(QByteArray, bytes);
    // The expected lines come from decoding the whole file at once. CR LF and lone CR both become
    // LF before the split.
    QString whole = Cp932::decodeFile(bytes);
    whole.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QStringList expected = whole.split(u'\n');
    // A final break leaves one empty piece that is no line. For "a\r": "a\n" splits into "a" and
    // "", and only "a" is kept. An empty file leaves one empty piece, removed the same way.
    if (whole.endsWith(u'\n') || whole.isEmpty())
        expected.removeLast();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pieces.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    // Pieces of 2 to 9 bytes put every kind of border in every position, for a reader built on the
    // file and for one built on the bytes in memory.
    for (int piece = 2; piece <= 9; ++piece) {
        TextFileReader fromFile(path, piece);
        TextFileReader fromMemory(bytes, QStringLiteral("pieces"), piece);
        for (TextFileReader *reader : {&fromFile, &fromMemory}) {
            // lineCount() is asked before any line is read and must already equal the number of
            // lines readLine will return.
            QCOMPARE(reader->lineCount(), qint64(expected.size()));
            QStringList lines;
            QString line;
            while (reader->readLine(line))
                lines << line;
            QCOMPARE(lines, expected);
        }
    }
}

// A line longer than any real file has is refused before a line is handed out, naming the
// line; one of the greatest length is read whole, in any encoding and with any line break.
void TstPlatform::textFileRefusesLongLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("refusedLine"); // 0: read
    // A line of exactly MaxLineBytes bytes is read, and one byte more is refused.
    const qsizetype most = TextFileReader::MaxLineBytes;
    const QByteArray longest(most, 'a');
    // most / 2 characters of the row's two-byte kind make exactly MaxLineBytes bytes in CP932.
    const QByteArray kanji = Cp932::encode(QString(most / 2, QChar(0x5C71)));
    // In UTF-16 each 'x' takes two bytes. most / 2 characters make MaxLineBytes bytes, and one
    // more character crosses the limit.
    auto utf16 = [](qsizetype characters) {
        const QString text = QString(characters, u'x') + QStringLiteral("\r\nb");
        return QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    };
    QTest::newRow("longest line") << longest + "\r\nb" << 0;
    QTest::newRow("one byte more") << longest + "a\r\nb" << 1;
    QTest::newRow("CP932, longest in two-byte characters") << kanji + "\r\n" << 0;
    QTest::newRow("CP932, one character more") << kanji + Cp932::encode(QStringLiteral("山")) << 1;
    QTest::newRow("third line, CR line ends") << "a\rb\r" + longest + "a\rc" << 3;
    // A last line without a break is measured like any other.
    QTest::newRow("last line without a break") << "a\n" + longest + "a" << 2;
    QTest::newRow("UTF-16, longest") << utf16(most / 2) << 0;
    QTest::newRow("UTF-16, one character more") << utf16(most / 2 + 1) << 1;
}

void TstPlatform::textFileRefusesLongLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, refusedLine);
    // A 7-byte piece splits a long line over many reads, while a 256 KiB piece holds it whole. The
    // refusal must not depend on the piece size.
    for (qsizetype piece : {qsizetype(7), qsizetype(256 * 1024)}) {
        try {
            TextFileReader reader(bytes, QStringLiteral("long"), piece);
            QString line;
            qsizetype longest = 0;
            while (reader.readLine(line))
                longest = std::max(longest, line.size());
            // Reaching this line without a throw passes only for rows that expect no refusal.
            QCOMPARE(refusedLine, 0);
            // Every accepted row has a line of at least MaxLineBytes / 2 characters, since each
            // two-byte character counts once in line.size().
            QVERIFY(longest >= TextFileReader::MaxLineBytes / 2);
        } catch (const TextFileRefused &e) {
            // The refusal names its line number, which must be the row's refusedLine.
            QCOMPARE(e.text(),
                     QStringLiteral("%1行目が長すぎるため読み込めません。1行は65536バイトまでです。"
                                    "ファイルを確認してください。")
                         .arg(refusedLine));
        }
    }
}

void TstPlatform::textFileUnreadable()
{
    try {
        // A file that cannot be opened throws, and nothing is returned.
        readTextFileLines(QStringLiteral("/nowhere/file.csv"));
        QFAIL("a missing file was read");
    } catch (const std::runtime_error &e) {
        // The error text begins with the path and ": ".
        QVERIFY(QString::fromUtf8(e.what()).startsWith(QStringLiteral("/nowhere/file.csv: ")));
    }
}

void TstPlatform::halfWidthFolding_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("folded");
    // Full-width digits, letters, signs and the full-width underscore fold to their ASCII forms.
    QTest::newRow("digits") << "１００１"
                            << "1001";
    QTest::newRow("letters") << "ａｄｍｉｎ＿ＡＢ"
                             << "admin_AB";
    QTest::newRow("signs and point") << "－１２．５＋"
                                     << "-12.5+";
    // The long vowel mark and the hyphen that kana input gives between digits both become "-".
    QTest::newRow("telephone as typed in kana mode") << "０３ー１２３４‐５６７８"
                                                     << "03-1234-5678";
    // The ideographic space becomes an ASCII space.
    QTest::newRow("ideographic space") << "１\u3000２"
                                       << "1 2";
    // Hiragana, katakana, kanji and half-width katakana are left as they are.
    QTest::newRow("kana and kanji stay") << "あア漢ｱ"
                                         << "あア漢ｱ";
    QTest::newRow("already half-width") << "abc-1"
                                        << "abc-1";
}

void TstPlatform::halfWidthFolding()
{
    QFETCH(QString, typed);
    QFETCH(QString, folded);
    QCOMPARE(toHalfWidth(typed), folded);
}

// A field without input method that receives a composition all the same.
void TstPlatform::inputMethodOffFieldFolds()
{
    QLineEdit field;
    setInputMethodOff(&field);
    // What fcitx5 and Qt's IBus context read as "no composition": a password field's hints,
    // on a field that still shows its text.
    QVERIFY(field.testAttribute(Qt::WA_InputMethodEnabled));
    const Qt::InputMethodHints hints = field.inputMethodQuery(Qt::ImHints).value<Qt::InputMethodHints>();
    QVERIFY(hints.testFlags(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText));
    QCOMPARE(field.echoMode(), QLineEdit::Normal);
    // The composition is only preedit. It must not enter the text, and the field stays empty until
    // the commit.
    QInputMethodEvent composing(QStringLiteral("ａｄ"), {});
    QApplication::sendEvent(&field, &composing);
    QInputMethodEvent commit;
    // The committed full-width text enters the field folded to half width.
    commit.setCommitString(QStringLiteral("ａｄｍｉｎ"));
    QApplication::sendEvent(&field, &commit);
    QCOMPARE(field.text(), QStringLiteral("admin"));
    QInputMethodEvent phone;
    // The next commit is folded the same way and appended at the cursor.
    phone.setCommitString(QStringLiteral("０３ー１"));
    QApplication::sendEvent(&field, &phone);
    QCOMPARE(field.text(), QStringLiteral("admin03-1"));
}

// A short question under the application title: the box is wide enough for the whole title
// beside the title bar's buttons.
void TstPlatform::messageBoxIsAsWideAsItsTitle()
{
    const QString title = QStringLiteral("身体拘束管理支援「Kovo」");
    QMessageBox box(QMessageBox::Question, title, QStringLiteral("削除します。\r\nよろしいですか？"));
    // fitToTitle sets a width that the box must keep once shown.
    Dialogs::fitToTitle(box);
    // The box is shown so that its layout has run before its width is read.
    box.show();
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    // The title is measured in the bold application font. 100 pixels are added as room for the
    // title bar's buttons.
    QVERIFY2(box.width() >= QFontMetrics(titleFont).horizontalAdvance(title) + 100,
             qPrintable(QString::number(box.width())));
}

void TstPlatform::inputMethodOffFieldRefusesJapanese_data()
{
    QTest::addColumn<QString>("committed");
    // A commit that mixes kana with ASCII letters is refused whole, and none of its ASCII letters
    // are kept.
    QTest::newRow("romaji turned into hiragana") << "あdみn";
    QTest::newRow("a mail address in kana mode") << "たろ@えぁmpぇ。jp";
    QTest::newRow("katakana") << "アドミン";
    QTest::newRow("half-width katakana") << "ｱﾄﾞﾐﾝ";
    QTest::newRow("kanji") << "管理";
}

// Mozc through fcitx5 or IBus commits kana although the field asks for none: the field keeps
// what it held and the user is told to switch the input method off.
void TstPlatform::inputMethodOffFieldRefusesJapanese()
{
    QFETCH(QString, committed);
    Dialogs::Script script;
    QLineEdit field;
    setInputMethodOff(&field);
    // The text set before the commit must survive it unchanged.
    field.setText(QStringLiteral("ad"));
    // The composition comes first, as an input method would send it, and must leave no preedit
    // behind.
    QInputMethodEvent composing(committed, {});
    QApplication::sendEvent(&field, &composing);
    QInputMethodEvent commit;
    commit.setCommitString(committed);
    QApplication::sendEvent(&field, &commit);
    QCOMPARE(field.text(), QStringLiteral("ad"));
    // displayText() would still show any preedit or half-inserted text, so it must match text().
    QCOMPARE(field.displayText(), QStringLiteral("ad"));
    // The warning opens with its own fixed text, under the script so that the test can read it.
    QCOMPARE(script.texts(),
             QStringList{QStringLiteral("この欄には日本語を入力できません。\r\n"
                                        "半角/全角キーで日本語入力をオフにしてから入力してください。")});
    QCOMPARE(script.shown().first().icon, Dialogs::Icon::Warning);
}

void TstPlatform::likePatterns_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("kanaPattern");
    // likeContains wraps the text in "%" on both sides for a contains search.
    QTest::newRow("plain") << "山田"
                           << "%山田%"
                           << "%山田%";
    // "%" and "_" typed by the user stay wildcards and are not escaped.
    QTest::newRow("wildcards stay") << "a%b_c"
                                    << "%a%b_c%"
                                    << "%a%b_c%";
    QTest::newRow("backslash doubled") << "C:\\x\\"
                                       << "%C:\\\\x\\\\%"
                                       << "%C:\\\\x\\\\%";
    // likeContainsKana writes half-width kana as full-width katakana and joins ﾀﾞ into one ダ.
    QTest::newRow("half-width kana in one width") << "ﾔﾏﾀﾞ ﾀﾛｳ"
                                                  << "%ﾔﾏﾀﾞ ﾀﾛｳ%"
                                                  << "%ヤマダ タロウ%";
    // Hiragana become katakana, ゔ as ヴ and the repeat mark ゝ as ヽ.
    QTest::newRow("hiragana as katakana") << "やまだ ゔゝ"
                                          << "%やまだ ゔゝ%"
                                          << "%ヤマダ ヴヽ%";
    // In the kana pattern full-width ASCII is folded first, so ＼ becomes a backslash and is then
    // doubled. likeContains keeps ＼ as typed.
    QTest::newRow("full-width backslash becomes one, then doubled") << "ａ＼"
                                                                    << "%ａ＼%"
                                                                    << "%a\\\\%";
}

void TstPlatform::likePatterns()
{
    QFETCH(QString, typed);
    QFETCH(QString, pattern);
    QFETCH(QString, kanaPattern);
    QCOMPARE(likeContains(typed), pattern);
    QCOMPARE(likeContainsKana(typed), kanaPattern);
}

// The programs call this first thing in main(): no core file, not dumpable.
void TstPlatform::coreDumpsForbidden()
{
    // forbidCoreDumps returns true once the limit and the dumpable flag are both set.
    QVERIFY(forbidCoreDumps());
    rlimit core{};
    QCOMPARE(getrlimit(RLIMIT_CORE, &core), 0);
    // Soft and hard core limits are both 0. An unprivileged process cannot raise a hard limit
    // again, so this holds for the rest of the run.
    QCOMPARE(core.rlim_cur, rlim_t(0));
    QCOMPARE(core.rlim_max, rlim_t(0));
    // PR_GET_DUMPABLE returns 0, so the process is no longer dumpable.
    QCOMPARE(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
}

// QTEST_MAIN builds the application object the widget tests need, then runs the slots in
// declaration order.
QTEST_MAIN(TstPlatform)
#include "tst_platform.moc"
