#include "app/ShellOpeners.h"
#include "masters/FrmDspErrLogU.h"
#include "masters/FrmImpKanjaU.h"
#include "masters/PatientImport.h"
#include "platform/core/Cp932.h"
#include "platform/core/DbQuery.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/FileDialog.h"
#include "session/CommonU.h"
#include "session/Session.h"
#include "session/UntDM.h"
#include "tests/support/LogFile.h"
#include "tests/support/RecordFixture.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/WindowTest.h"
#include "tests/support/WindowTestBase.h"
#include "ui/WindowOpeners.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace RecordFixture;

namespace {

const QString Confirm = QStringLiteral("取り込みを行います。よろしいですか？");
const QString Imported = QStringLiteral("取込終了しました。");

QComboBox *list(QWidget *w, int n)
{
    return child<QComboBox>(w, qPrintable(QStringLiteral("cmbFld%1").arg(n)));
}

// Shown and active, so that leaving the path edit is a focus change as for a user.
void showActive(QWidget &w)
{
    w.show();
    w.activateWindow();
    if (!QTest::qWaitForWindowActive(&w))
        qFatal("window not active");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
}

// Mapping of the usual test file: ID, kana, name, sex, birth in columns 1 to 5.
TPatientMapping basicMapping()
{
    TPatientMapping m{};
    m[int(TPatientField::ID)] = 1;
    m[int(TPatientField::KANA)] = 2;
    m[int(TPatientField::NAME)] = 3;
    m[int(TPatientField::SEX)] = 4;
    m[int(TPatientField::BIRTH)] = 5;
    return m;
}

QString describe(const TKanjaVersion &p)
{
    return QStringList{QString::number(p.ID),
                       p.KANA,
                       p.NAME,
                       QString::number(p.SEX),
                       p.BIRTH.toString(QStringLiteral("yyyy-MM-dd")),
                       p.POSTCD,
                       p.ADR1,
                       p.ADR2,
                       p.TEL,
                       p.KEITAI,
                       p.FAX,
                       p.MAIL,
                       p.BIKO}
        .join(u'|');
}

// Rows of one patient number as "RNO ACTKBN DELKBN NAME ADR2", oldest first.
QStringList patientRows(DbConnection &c, int id)
{
    DbQuery q(c);
    q.add(QStringLiteral(R"(SELECT "RNO", "ACTKBN", "DELKBN", "NAME", "ADR2", "INSUSERID", "UPDUSERID")"));
    q.add(QStringLiteral(R"(  FROM "OVO2"."M_KANJA" WHERE "ID" = :ID ORDER BY "RNO")"));
    q.setInteger(QStringLiteral("ID"), id);
    q.open();
    QStringList rows;
    for (q.first(); !q.eof(); q.next())
        rows << QStringList{q.field("RNO").asString(),      q.field("ACTKBN").asString(),
                            q.field("DELKBN").asString(),   q.field("NAME").asString(),
                            q.field("ADR2").asString(),     q.field("INSUSERID").asString(),
                            q.field("UPDUSERID").asString()}
                    .join(u' ');
    return rows;
}

// A version of a patient as an earlier import stored it.
void addStoredPatient(DbConnection &c, Patient p)
{
    p.kana = QStringLiteral("カナ");
    p.sex = 0;
    p.birth = QStringLiteral("19490403");
    p.insUser = QStringLiteral("old");
    addPatient(c, p);
}

} // namespace

class TstImpKanja : public WindowTestBase {
    Q_OBJECT
public:
    TstImpKanja() : WindowTestBase(TestDatabase::Content::Tables, FillWindowOpeners) { }

private slots:
    void initTestCase();
    void init();

    void checkRows_data();
    void checkRows();
    void shortRowEndsTheCheck_data();
    void shortRowEndsTheCheck();
    void errorLogFile();

    void startChecks_data();
    void startChecks();
    void pathEditAndEmptyFile();
    void browsingLoadsTheHeader();
    void importWritesVersions_data();
    void importWritesVersions();
    void rejectedRowsShowTheErrorList_data();
    void rejectedRowsShowTheErrorList();
    void errorListButtons_data();
    void errorListButtons();
    void utf8FileWithoutMark();
    void importTakesNoInput();
    void largeFileWithRepeatedNumbers_data();
    void largeFileWithRepeatedNumbers();
    void failedWriteRollsBackAndKeepsSettings();
    void shortRowStopsBeforeWriting();
    void answeredNoWritesNothing();
    void settingsRestoredOnReopen();
    void openerNeedsNothingHandedIn();

private:
    QString csv(const QString &name, const QString &text);
    void fillPath(QWidget *w, const QString &path);
    void mapBasic(QWidget *w);
    // Clicks 「取込」 answering Yes to its question in script.
    void runImport(QWidget *w, Dialogs::Script &script);

    LogFile m_log;
    QTemporaryDir m_dir;
};

QString TstImpKanja::csv(const QString &name, const QString &text)
{
    const QString path = m_dir.filePath(name);
    writeFile(path, Cp932::encode(text));
    return path;
}

// Types the path and leaves the edit, as a user would.
void TstImpKanja::fillPath(QWidget *w, const QString &path)
{
    auto *edit = child<QLineEdit>(w, "edtPath");
    edit->setFocus();
    edit->setText(path);
    child<QComboBox>(w, "cmbFld1")->setFocus(Qt::TabFocusReason);
}

void TstImpKanja::mapBasic(QWidget *w)
{
    for (int n = 1; n <= 5; ++n)
        list(w, n)->setCurrentIndex(n);
}

void TstImpKanja::runImport(QWidget *w, Dialogs::Script &script)
{
    script.answer(true);
    child<QPushButton>(w, "bbtnUpdate")->click();
}

void TstImpKanja::initTestCase()
{
    WindowTestBase::initTestCase();
    m_log.start();
}

void TstImpKanja::init()
{
    WindowTestBase::init();
    QVERIFY(QDir().mkpath(session().SettingsDir));
    logInAs(QStringLiteral("importer"), TUserRank::Updater);
}

void TstImpKanja::checkRows_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("header");
    QTest::addColumn<QList<int>>("extra"); // pairs of field and column beyond the basic five
    QTest::addColumn<QStringList>("accepted");
    QTest::addColumn<QStringList>("log");

    const QString name50(50, u'名');
    const QString name51(51, u'名');
    QTest::newRow("plain row, values trimmed")
        << QStringList{" 12 , ヤマダ , 山田 太郎 , 1 ,1949/4/3"} << false << QList<int>()
        << QStringList{"12|ヤマダ|山田 太郎|1|1949-04-03||||||||"} << QStringList();
    QTest::newRow("ideographic space kept at the ends")
        << QStringList{"1,,　山田　,0,2000/01/02"} << false << QList<int>()
        << QStringList{"1||　山田　|0|2000-01-02||||||||"} << QStringList();
    QTest::newRow("line ending in a comma maps its empty last field")
        << QStringList{"1,カナ,名,0,2000/01/02,"} << false << QList<int>{int(TPatientField::BIKO), 6}
        << QStringList{"1|カナ|名|0|2000-01-02||||||||"} << QStringList();
    QTest::newRow("quoted comma and doubled quote are one field")
        << QStringList{"1,カナ,\"山田, \"\"太郎\"\"\",0,2000/01/02"} << false << QList<int>()
        << QStringList{"1|カナ|山田, \"太郎\"|0|2000-01-02||||||||"} << QStringList();
    QTest::newRow("header neither imported nor counted")
        << QStringList{"番号,かな,氏名,性別,生年月日", "x,カナ,名,0,2000/01/02"} << true << QList<int>()
        << QStringList() << QStringList{"1件目の患者番号が数値ではありません。（x）"};
    QTest::newRow("blank line is a row without a number")
        << QStringList{"1,カナ,名,0,2000/01/02", "", "3,カナ,名,1,2000/01/02"} << false << QList<int>()
        << QStringList{"1|カナ|名|0|2000-01-02||||||||", "3|カナ|名|1|2000-01-02||||||||"}
        << QStringList{"2件目の患者番号が数値ではありません。（）"};
    QTest::newRow("hexadecimal number as the standard conversion reads it")
        << QStringList{"$1F,カナ,名,0,2000/01/02"} << false << QList<int>()
        << QStringList{"31|カナ|名|0|2000-01-02||||||||"} << QStringList();
    QTest::newRow("patient numbers 0 and below refused")
        << QStringList{"0,カナ,名,0,2000/01/02", "-5,カナ,名,0,2000/01/02", "7,カナ,名,0,2000/01/02"} << false
        << QList<int>() << QStringList{"7|カナ|名|0|2000-01-02||||||||"}
        << QStringList{"1件目の患者番号が数値ではありません。（0）", "2件目の患者番号が数値ではありません。（-5）"};
    QTest::newRow("sex other than 0 or 1") << QStringList{"1,カナ,名,2,2000/01/02"} << false << QList<int>()
                                           << QStringList() << QStringList{"1件目の性別が0又は1ではありません。（2）"};
    QTest::newRow("birth month 13") << QStringList{"1,カナ,名,0,2000/13/01"} << false << QList<int>() << QStringList()
                                    << QStringList{"1件目の生年月日が不正です。（2000/13/01）"};
    QTest::newRow("birth not in the short date format")
        << QStringList{"1,カナ,名,0,2000-01-02"} << false << QList<int>() << QStringList()
        << QStringList{"1件目の生年月日が不正です。（2000-01-02）"};
    QTest::newRow("birth missing") << QStringList{"1,カナ,名,0, "} << false << QList<int>() << QStringList()
                                   << QStringList{"1件目の生年月日が未入力です。"};
    QTest::newRow("name missing") << QStringList{"1,カナ,,0,2000/01/02"} << false << QList<int>() << QStringList()
                                  << QStringList{"1件目の氏名が未入力です。"};
    QTest::newRow("50-character name accepted, 51 refused")
        << QStringList{"1,カナ," + name50 + ",0,2000/01/02", "2,カナ," + name51 + ",0,2000/01/02"} << false
        << QList<int>() << QStringList{"1|カナ|" + name50 + "|0|2000-01-02||||||||"}
        << QStringList{"2件目の氏名名が長すぎます。（" + name51 + "）"};
    QString wide;
    for (int k = 0; k < 50; ++k)
        wide += QStringLiteral("𠮷");
    QTest::newRow("characters beyond the basic plane count once")
        << QStringList{"1,カナ," + wide + ",0,2000/01/02"} << false << QList<int>()
        << QStringList{"1|カナ|" + wide + "|0|2000-01-02||||||||"} << QStringList();
    QTest::newRow("kana too long") << QStringList{"1," + QString(51, u'ア') + ",名,0,2000/01/02"} << false
                                   << QList<int>() << QStringList()
                                   << QStringList{"1件目のかなが長すぎます。（" + QString(51, u'ア') + "）"};
    QTest::newRow("first failing check wins") << QStringList{"1,カナ,,2,2000/13/01"} << false << QList<int>()
                                              << QStringList() << QStringList{"1件目の氏名が未入力です。"};
    QTest::newRow("every optional field at its limit")
        << QStringList{"1,カナ,名,0,2000/01/02," + QString(10, u'1') + "," + QString(60, u'住') + ","
                       + QString(60, u'所') + "," + QString(20, u'2') + "," + QString(20, u'3') + ","
                       + QString(20, u'4') + "," + QString(50, u'm') + "," + QString(128, u'備')}
        << false
        << QList<int>{int(TPatientField::POSTCD), 6,  int(TPatientField::ADR1),   7,  int(TPatientField::ADR2), 8,
                      int(TPatientField::TEL),    9,  int(TPatientField::KEITAI), 10, int(TPatientField::FAX),  11,
                      int(TPatientField::MAIL),   12, int(TPatientField::BIKO),   13}
        << QStringList{"1|カナ|名|0|2000-01-02|" + QString(10, u'1') + "|" + QString(60, u'住') + "|"
                       + QString(60, u'所') + "|" + QString(20, u'2') + "|" + QString(20, u'3') + "|"
                       + QString(20, u'4') + "|" + QString(50, u'm') + "|" + QString(128, u'備')}
        << QStringList();
    const struct {
        const char *name;
        TPatientField field;
        int length;
        const char *reason;
    } tooLong[] = {{"postal code", TPatientField::POSTCD, 11, "件目の郵便番号が長すぎます。（"},
                   {"address 1", TPatientField::ADR1, 61, "件目の住所１が長すぎます。（"},
                   {"address 2", TPatientField::ADR2, 61, "件目の住所２が長すぎます。（"},
                   {"telephone", TPatientField::TEL, 21, "件目のTELが長すぎます。（"},
                   {"mobile", TPatientField::KEITAI, 21, "件目の携帯番号が長すぎます。（"},
                   {"fax", TPatientField::FAX, 21, "件目のFAXが長すぎます。（"},
                   {"mail", TPatientField::MAIL, 51, "件目のMAILが長すぎます。（"},
                   {"remarks", TPatientField::BIKO, 129, "件目の備考が長すぎます。（"}};
    for (const auto &t : tooLong) {
        const QString value(t.length, u'9');
        QTest::newRow(qPrintable(QStringLiteral("%1 too long").arg(QLatin1String(t.name))))
            << QStringList{"1,カナ,名,0,2000/01/02," + value} << false << QList<int>{int(t.field), 6} << QStringList()
            << QStringList{"1" + QString::fromUtf8(t.reason) + value + "）"};
    }
}

void TstImpKanja::checkRows()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, header);
    QFETCH(QList<int>, extra);
    QFETCH(QStringList, accepted);
    QFETCH(QStringList, log);
    TPatientMapping mapping = basicMapping();
    for (int i = 0; i + 1 < extra.size(); i += 2)
        mapping[extra[i]] = extra[i + 1];
    const TPatientRows rows = CheckPatientRows(lines, header, mapping);
    QStringList described;
    for (const TKanjaVersion &p : rows.accepted)
        described << describe(p);
    QCOMPARE(described, accepted);
    QCOMPARE(rows.log, log);
}

void TstImpKanja::shortRowEndsTheCheck_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("message");
    // One field short: the field appended for splitting must not stand in for the last one.
    QTest::newRow("one field short") << QStringList{"1,カナ,名,0,2000/01/02,a,b", "2,カナ,名,0,2000/01/02,a"}
                                     << "2件目の列が足りません。7列目がありません。";
    QTest::newRow("several fields short")
        << QStringList{"1,カナ,名,0,2000/01/02"} << "1件目の列が足りません。7列目がありません。";
}

void TstImpKanja::shortRowEndsTheCheck()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, message);
    TPatientMapping mapping = basicMapping();
    mapping[int(TPatientField::BIKO)] = 7;
    const TPatientRows rows = CheckPatientRows(lines, false, mapping);
    QCOMPARE(rows.failure, message);
}

void TstImpKanja::errorLogFile()
{
    const QString path = m_dir.filePath(QStringLiteral("ErrLog.txt"));
    QVERIFY(
        WriteErrorLogFile(path, QStringLiteral("1件目の性別が0又は1ではありません。（2）\n2件目の氏名が未入力です。")));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(
        f.readAll(),
        Cp932::encode(QStringLiteral("1件目の性別が0又は1ではありません。（2）\r\n2件目の氏名が未入力です。\r\n")));
}

void TstImpKanja::startChecks_data()
{
    QTest::addColumn<bool>("withFile");
    QTest::addColumn<int>("unmapped"); // list left on "対象項目無し", 0 for none
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("message");
    QTest::newRow("no file") << false << 0 << AppTitle << "CSVファイルが指定されていません。";
    QTest::newRow("number not mapped") << true << 1 << "OVO2"
                                       << "必須項目未選択です。項目を選択してください。";
    QTest::newRow("name not mapped") << true << 3 << "OVO2"
                                     << "必須項目未選択です。項目を選択してください。";
    QTest::newRow("sex not mapped") << true << 4 << "OVO2"
                                    << "必須項目未選択です。項目を選択してください。";
    QTest::newRow("birth not mapped") << true << 5 << "OVO2"
                                      << "必須項目未選択です。項目を選択してください。";
}

void TstImpKanja::startChecks()
{
    QFETCH(bool, withFile);
    QFETCH(int, unmapped);
    QFETCH(QString, caption);
    QFETCH(QString, message);
    TFrmImpKanja w;
    showActive(w);
    if (withFile) {
        fillPath(&w, csv(QStringLiteral("start.csv"), QStringLiteral("1,カナ,名,0,2000/01/02\r\n")));
        mapBasic(&w);
        list(&w, unmapped)->setCurrentIndex(0);
    }
    Dialogs::Script script;
    child<QPushButton>(&w, "bbtnUpdate")->click(); // refused before the question
    QCOMPARE(script.shown().size(), 1);
    QCOMPARE(script.shown()[0].caption, caption);
    QCOMPARE(script.shown()[0].icon, Dialogs::Icon::Warning);
    QCOMPARE(script.shown()[0].text, message);
    if (unmapped)
        QCOMPARE(w.focusWidget(), list(&w, unmapped));
    QCOMPARE(patientRows(db(), 1), QStringList());
}

void TstImpKanja::pathEditAndEmptyFile()
{
    TFrmImpKanja w;
    showActive(w);
    QCOMPARE(list(&w, 1)->count(), 1);
    QCOMPARE(list(&w, 1)->itemText(0), QStringLiteral("対象項目無し"));
    QCOMPARE(w.focusWidget(), child<QLineEdit>(&w, "edtPath"));

    Dialogs::Script script;
    fillPath(&w, csv(QStringLiteral("head.csv"), QStringLiteral("番号,かな,\"氏,名\",性別\r\n1,カナ,名,0\r\n")));
    QCOMPARE(script.shown().size(), 0);
    QCOMPARE(list(&w, 13)->count(), 5);
    QCOMPARE(list(&w, 13)->itemText(3), QStringLiteral("氏,名"));
    list(&w, 3)->setCurrentIndex(3);
    // Leaving the same path again keeps the mapping.
    fillPath(&w, m_dir.filePath(QStringLiteral("head.csv")));
    QCOMPARE(list(&w, 3)->currentIndex(), 3);

    fillPath(&w, m_dir.filePath(QStringLiteral("nothing-here.csv")));
    QCOMPARE(script.shown().size(), 1);
    QCOMPARE(script.shown()[0].caption, QStringLiteral("OVO2"));
    QCOMPARE(script.shown()[0].text, QStringLiteral("不正なパスです。"));
    QCOMPARE(w.focusWidget(), child<QLineEdit>(&w, "edtPath"));
    QCOMPARE(list(&w, 3)->currentIndex(), 3);

    fillPath(&w, csv(QStringLiteral("blank.csv"), QStringLiteral("  \r\n1,カナ\r\n")));
    QCOMPARE(script.shown().size(), 2);
    QCOMPARE(script.shown()[1].icon, Dialogs::Icon::Warning);
    QCOMPARE(script.shown()[1].text, QStringLiteral("空データです。"));
    QCOMPARE(child<QLineEdit>(&w, "edtPath")->text(), QString());

    fillPath(&w, QString());
    QCOMPARE(list(&w, 3)->count(), 1);
    script.clear();
    child<QPushButton>(&w, "bbtnUpdate")->click();
    QCOMPARE(script.texts(), QStringList{"CSVファイルが指定されていません。"});
}

void TstImpKanja::browsingLoadsTheHeader()
{
    const QString file = csv(QStringLiteral("browse.csv"), QStringLiteral("a,b,c\r\n"));
    TFrmImpKanja w;
    showActive(w);
    TFileDialog::Script dialogs;
    dialogs.answer(QString()); // cancelled: nothing changes
    dialogs.answer(file);
    child<QToolButton>(&w, "SpeedButton1")->click();
    QCOMPARE(child<QLineEdit>(&w, "edtPath")->text(), QString());
    QCOMPARE(list(&w, 1)->count(), 1);
    child<QToolButton>(&w, "SpeedButton1")->click();
    QCOMPARE(dialogs.shown().size(), 2);
    QCOMPARE(dialogs.shown()[0].kind, TFileDialog::Open);
    QCOMPARE(dialogs.shown()[0].filter, QStringLiteral("患者取込用ＣＳＶ (*.csv)|*.csv"));
    QCOMPARE(child<QLineEdit>(&w, "edtPath")->text(), file);
    QCOMPARE(list(&w, 1)->count(), 4);
    QCOMPARE(list(&w, 1)->itemText(3), QStringLiteral("c"));
}

void TstImpKanja::importWritesVersions_data()
{
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<QList<QStringList>>("expected"); // rows of patients 1 to 5

    // Rows as "RNO ACTKBN DELKBN NAME ADR2 INSUSERID UPDUSERID".
    const QStringList retiredAndDeleted{"1 0 0 古  old ", "2 0 1 古  old ", "3 1 0 名三  importer "};
    QTest::newRow("existing patients left alone") << false
                                                  << QList<QStringList>{{"1 1 0 名一  old "},
                                                                        {"1 1 0 旧名  old "},
                                                                        retiredAndDeleted,
                                                                        {"1 1 0 名四  importer "},
                                                                        {"1 1 0 名五 住所 old "}};
    QTest::newRow("overwrite changes only what differs")
        << true
        << QList<QStringList>{{"1 1 0 名一  old "},
                              {"1 0 0 旧名  old importer", "2 1 0 名二  importer "},
                              retiredAndDeleted,
                              {"1 1 0 名四  importer "},
                              {"1 0 0 名五 住所 old importer", "2 1 0 名五  importer "}};
}

void TstImpKanja::importWritesVersions()
{
    QFETCH(bool, overwrite);
    QFETCH(QList<QStringList>, expected);
    DbConnection &program = fixture();
    addStoredPatient(program, {.id = 1, .name = QStringLiteral("名一")});
    addStoredPatient(program, {.id = 2, .name = QStringLiteral("旧名")});
    addStoredPatient(program, {.id = 3, .act = 0, .name = QStringLiteral("古")});
    addStoredPatient(program, {.id = 3, .rno = 2, .act = 0, .del = 1, .name = QStringLiteral("古")});
    addStoredPatient(program, {.id = 5, .name = QStringLiteral("名五"), .adr2 = QStringLiteral("住所")});
    // 1949-04-03 began a daylight-saving period in Tokyo at midnight: the stored birth
    // still counts as the same day.
    const QString file = csv(QStringLiteral("patients.csv"),
                             QStringLiteral("1,カナ,名一,0,1949/04/03\r\n2,カナ,名二,0,1949/04/03\r\n"
                                            "3,カナ,名三,0,1949/04/03\r\n4,カナ,名四,0,1949/04/03\r\n"
                                            "5,カナ,名五,0,1949/4/3\r\n"));
    TFrmImpKanja w;
    showActive(w);
    fillPath(&w, file);
    mapBasic(&w);
    child<QCheckBox>(&w, "cbUpd")->setChecked(overwrite);
    Dialogs::Script script;
    runImport(&w, script);

    QCOMPARE(script.shown().size(), 2);
    QCOMPARE(script.shown()[0].caption, QStringLiteral("OVO2"));
    QCOMPARE(script.shown()[0].icon, Dialogs::Icon::Information);
    QCOMPARE(script.shown()[0].text, Confirm);
    QCOMPARE(script.shown()[1].caption, QStringLiteral("OVO2"));
    QCOMPARE(script.shown()[1].icon, Dialogs::Icon::Information);
    QCOMPARE(script.shown()[1].text, Imported);
    for (int id = 1; id <= 5; ++id)
        QCOMPARE(patientRows(program, id), expected[id - 1]);
    QVERIFY(!program.inTransaction());

    QString stored;
    QVERIFY(ReadIniString(QStringLiteral("IMPKANJA"), QStringLiteral("KANJAFILE"), stored));
    QCOMPARE(stored, file);
    int value = -1;
    ReadIniInteger(QStringLiteral("IMPKANJA"), QStringLiteral("CBUPD"), value);
    QCOMPARE(value, overwrite ? 1 : 0);
}

void TstImpKanja::rejectedRowsShowTheErrorList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<int>("written");
    QTest::newRow("some rows rejected")
        << QStringLiteral("1,カナ,名,0,2000/01/02\r\n2,カナ,名,2,2000/01/02\r\n3,カナ,名,0,2000/02/30\r\n")
        << QStringList{"2件目の性別が0又は1ではありません。（2）", "3件目の生年月日が不正です。（2000/02/30）"} << 1;
    QTest::newRow("every row rejected") << QStringLiteral("a,カナ,名,0,2000/01/02\r\n")
                                        << QStringList{"1件目の患者番号が数値ではありません。（a）"} << 0;
}

void TstImpKanja::rejectedRowsShowTheErrorList()
{
    QFETCH(QString, text);
    QFETCH(QStringList, log);
    QFETCH(int, written);
    const QString file = csv(QStringLiteral("rejected.csv"), text);
    const QString saved = m_dir.filePath(QStringLiteral("saved-log.txt"));
    QFile::remove(saved);
    TFrmImpKanja w;
    showActive(w);
    fillPath(&w, file);
    mapBasic(&w);

    QString shownLog, caption;
    bool saveVisible = false;
    bool closedAfterEsc = false;
    TFileDialog::Script dialogs;
    dialogs.answer(saved);
    whenModal([&](QWidget *errors) {
        caption = errors->windowTitle();
        auto *memo = child<QPlainTextEdit>(errors, "memErrLog");
        shownLog = memo->toPlainText();
        saveVisible = child<QPushButton>(errors, "bbtnLogSave")->isVisible();
        memo->appendPlainText(QStringLiteral("確認済"));
        // Esc saves through the save button and then closes the list.
        QTest::keyClick(memo, Qt::Key_Escape);
        closedAfterEsc = !errors->isVisible();
    });
    Dialogs::Script script;
    runImport(&w, script);

    QCOMPARE(script.texts(), (QStringList{Confirm, "取込時にエラーがありました。エラーログを表示します。"}));
    QCOMPARE(script.shown()[1].caption, QStringLiteral("OVO2"));
    QCOMPARE(script.shown()[1].icon, Dialogs::Icon::Warning);
    QCOMPARE(caption, AppTitle);
    QCOMPARE(shownLog, log.join(u'\n'));
    QVERIFY(saveVisible);
    QCOMPARE(dialogs.shown().size(), 1);
    QCOMPARE(dialogs.shown()[0].kind, TFileDialog::Save);
    QCOMPARE(dialogs.shown()[0].fileName, QStringLiteral("ErrLog.txt"));
    QCOMPARE(dialogs.shown()[0].filter, QStringLiteral("エラーログ(*.txt)|*.txt"));
    QVERIFY(closedAfterEsc);
    QFile f(saved);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), Cp932::encode((log + QStringList{"確認済"}).join(QStringLiteral("\r\n")) + "\r\n"));

    QCOMPARE(patientRows(db(), 1).size(), written);
    QString stored;
    QVERIFY(ReadIniString(QStringLiteral("IMPKANJA"), QStringLiteral("KANJAFILE"), stored));
    QCOMPARE(stored, file);
}

void TstImpKanja::errorListButtons_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("saves");
    QTest::newRow("閉じる only closes") << "close button" << false;
    QTest::newRow("the title bar's close box only closes") << "close box" << false;
    QTest::newRow("Esc saves, then closes") << "Esc" << true;
}

void TstImpKanja::errorListButtons()
{
    QFETCH(QString, how);
    QFETCH(bool, saves);
    TFrmDspErrLog errors;
    errors.set_SAVEFLG(true);
    errors.set_ERRLOG({QStringLiteral("1件目の性別が0又は1ではありません。（2）")});
    showActive(errors);
    TFileDialog::Script dialogs; // cancels the save dialog
    if (how == QStringLiteral("close button")) {
        auto *close = child<QPushButton>(&errors, "bbtnClose");
        QCOMPARE(close->text(), QStringLiteral(" 閉じる"));
        close->click();
    } else if (how == QStringLiteral("close box")) {
        errors.close();
    } else {
        QTest::keyClick(child<QPlainTextEdit>(&errors, "memErrLog"), Qt::Key_Escape);
    }
    QVERIFY(!errors.isVisible());
    QCOMPARE(errors.result(), int(QDialog::Rejected));
    QCOMPARE(dialogs.shown().size(), saves ? 1 : 0);
}

// A file from another system in UTF-8 without a byte order mark: names arrive as written.
void TstImpKanja::utf8FileWithoutMark()
{
    const QString file = m_dir.filePath(QStringLiteral("utf8.csv"));
    writeFile(file, QStringLiteral("番号,かな,氏名,性別,生年月日\r\n1,ﾔﾏﾀﾞ ﾀﾛｳ,山田 太郎,0,2000/01/02\r\n").toUtf8());
    TFrmImpKanja w;
    showActive(w);
    fillPath(&w, file);
    QCOMPARE(list(&w, 3)->itemText(3), QStringLiteral("氏名"));
    mapBasic(&w);
    child<QCheckBox>(&w, "cbHead")->setChecked(true);
    Dialogs::Script script;
    runImport(&w, script);
    QCOMPARE(script.texts(), (QStringList{Confirm, Imported}));
    DbQuery q(db());
    q.add(QStringLiteral(R"(SELECT "KANA", "NAME" FROM "OVO2"."M_KANJA" WHERE "ID" = 1)"));
    q.open();
    QCOMPARE(q.field(QStringLiteral("KANA")).asString(), QStringLiteral("ﾔﾏﾀﾞ ﾀﾛｳ"));
    QCOMPARE(q.field(QStringLiteral("NAME")).asString(), QStringLiteral("山田 太郎"));
}

// While the rows are written the window shows their progress and keeps painting, but what
// the user does meanwhile (a key, closing the window) is dropped, not run afterwards.
void TstImpKanja::importTakesNoInput()
{
    QString text;
    for (int id = 1; id <= 30; ++id)
        text += QStringLiteral("%1,カナ,名,0,2000/01/02\r\n").arg(id);
    const QString file = csv(QStringLiteral("many.csv"), text);
    TFrmImpKanja w;
    showActive(w);
    fillPath(&w, file);
    mapBasic(&w);
    auto *bar = child<QProgressBar>(&w, "pgbSts");
    QVERIFY(!bar->isVisible());
    QList<int> positions;
    bool shownWhileWriting = false;
    connect(bar, &QProgressBar::valueChanged, this, [&](int value) {
        positions << value;
        shownWhileWriting = shownWhileWriting || bar->isVisible();
    });
    auto *edit = child<QLineEdit>(&w, "edtPath");
    QCoreApplication::postEvent(edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x")));
    QCoreApplication::postEvent(&w, new QCloseEvent);
    Dialogs::Script script;
    runImport(&w, script);
    QCoreApplication::processEvents();

    QCOMPARE(script.texts(), (QStringList{Confirm, Imported}));
    QVERIFY(w.isVisible());
    QCOMPARE(edit->text(), file);
    QVERIFY(shownWhileWriting);
    QCOMPARE(bar->maximum(), 30);
    QCOMPARE(positions.last(), 30);
    QVERIFY(!bar->isVisible());
    QCOMPARE(patientRows(db(), 30).size(), 1);
}

void TstImpKanja::largeFileWithRepeatedNumbers_data()
{
    QTest::addColumn<bool>("overwrite");
    QTest::newRow("overwrite") << true;
    QTest::newRow("keep existing") << false;
}

// More rows than one write sends at a time, the first 350 numbers twice: a number's second
// row meets the version its first row wrote.
void TstImpKanja::largeFileWithRepeatedNumbers()
{
    QFETCH(bool, overwrite);
    QString text;
    for (int id = 1; id <= 700; ++id)
        text += QStringLiteral("%1,カナ,名%1,0,2000/01/02\r\n").arg(id);
    for (int id = 1; id <= 350; ++id)
        text += QStringLiteral("%1,カナ,%2,0,2000/01/02\r\n")
                    .arg(id)
                    .arg(id % 2 ? QStringLiteral("改%1").arg(id) : QStringLiteral("名%1").arg(id));
    const QString file = csv(QStringLiteral("large.csv"), text);
    TFrmImpKanja w;
    showActive(w);
    fillPath(&w, file);
    mapBasic(&w);
    child<QCheckBox>(&w, "cbUpd")->setChecked(overwrite);
    Dialogs::Script script;
    runImport(&w, script);
    QCOMPARE(script.texts(), (QStringList{Confirm, Imported}));
    DbConnection &program = fixture();
    const QStringList first = overwrite ? QStringList{"1 0 0 名1  importer importer", "2 1 0 改1  importer "}
                                        : QStringList{"1 1 0 名1  importer "};
    QCOMPARE(patientRows(program, 1), first);
    QCOMPARE(patientRows(program, 2), QStringList{"1 1 0 名2  importer "});
    QCOMPARE(patientRows(program, 351), QStringList{"1 1 0 名351  importer "});
    QCOMPARE(patientRows(program, 700), QStringList{"1 1 0 名700  importer "});
    DbQuery q(program);
    q.add(QStringLiteral(R"(SELECT COUNT(*) AS N, COUNT(*) FILTER (WHERE "ACTKBN" = 1) AS C FROM "OVO2"."M_KANJA")"));
    q.open();
    QCOMPARE(q.field(QStringLiteral("N")).asInteger(), overwrite ? 875 : 700);
    QCOMPARE(q.field(QStringLiteral("C")).asInteger(), 700);
}

void TstImpKanja::failedWriteRollsBackAndKeepsSettings()
{
    DbConnection &program = fixture();
    {
        DbQuery q(fixture());
        q.add(QStringLiteral(R"(ALTER TABLE "OVO2"."M_KANJA" ADD CONSTRAINT "no99" CHECK ("ID" <> 99))"));
        q.execSQL();
    }
    const QString file =
        csv(QStringLiteral("fails.csv"), QStringLiteral("1,カナ,名,0,2000/01/02\r\n99,カナ,名,0,2000/01/02\r\n"));
    TFrmImpKanja w;
    showActive(w);
    fillPath(&w, file);
    mapBasic(&w);
    Dialogs::Script script;
    runImport(&w, script);

    QCOMPARE(script.shown().size(), 2);
    QCOMPARE(script.shown()[0].text, Confirm);
    QCOMPARE(script.shown()[1].caption, QStringLiteral("OVO2"));
    QCOMPARE(script.shown()[1].icon, Dialogs::Icon::Warning);
    QVERIFY(script.shown()[1].text.startsWith(QStringLiteral("更新に失敗しました。\r\nエラー内容: ")));
    QVERIFY(script.shown()[1].text.contains(QStringLiteral("no99")));
    QCOMPARE(patientRows(program, 1), QStringList());
    QVERIFY(!program.inTransaction());
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(!QFile::exists(SettingsFilePath()));
}

void TstImpKanja::shortRowStopsBeforeWriting()
{
    const QString file =
        csv(QStringLiteral("short.csv"), QStringLiteral("1,カナ,名,0,2000/01/02,備考\r\n2,カナ,名,0,2000/01/02\r\n"));
    TFrmImpKanja w;
    showActive(w);
    fillPath(&w, file);
    mapBasic(&w);
    list(&w, 13)->setCurrentIndex(6);
    Dialogs::Script script;
    m_log.mark();
    runImport(&w, script);
    // The question, then the reason in the plain message box; nothing is thrown out of the click.
    QCOMPARE(script.shown().size(), 2);
    QCOMPARE(script.shown()[0].text, Confirm);
    QCOMPARE(script.shown()[1].caption, Dialogs::applicationTitle());
    QCOMPARE(script.shown()[1].icon, Dialogs::Icon::None);
    QCOMPARE(script.shown()[1].text, QStringLiteral("2件目の列が足りません。6列目がありません。"));
    QVERIFY2(m_log.sinceMark().contains(QStringLiteral("kovo.failure warning: TFrmImpKanja")),
             qPrintable(m_log.sinceMark()));
    QVERIFY(m_log.sinceMark().contains(QStringLiteral("2件目の列が足りません。6列目がありません。")));
    QCOMPARE(patientRows(db(), 1), QStringList());
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(!QFile::exists(SettingsFilePath()));
}

void TstImpKanja::answeredNoWritesNothing()
{
    const QString file = csv(QStringLiteral("declined.csv"), QStringLiteral("1,カナ,名,0,2000/01/02\r\n"));
    TFrmImpKanja w;
    showActive(w);
    fillPath(&w, file);
    mapBasic(&w);
    Dialogs::Script script;
    script.answer(false);
    child<QPushButton>(&w, "bbtnUpdate")->click();
    QCOMPARE(script.texts(), QStringList{Confirm});
    QCOMPARE(script.shown()[0].caption, QStringLiteral("OVO2"));
    QCOMPARE(script.shown()[0].buttons.size(), 2);
    QCOMPARE(patientRows(db(), 1), QStringList());
    QVERIFY(!QFile::exists(SettingsFilePath()));
}

void TstImpKanja::settingsRestoredOnReopen()
{
    const QString file = csv(QStringLiteral("settings.csv"),
                             QStringLiteral("番号,かな,氏名,性別,生年月日,備考\r\n1,カナ,名,0,2000/01/02,メモ\r\n"));
    {
        TFrmImpKanja w;
        showActive(w);
        fillPath(&w, file);
        mapBasic(&w);
        list(&w, 13)->setCurrentIndex(6);
        child<QCheckBox>(&w, "cbHead")->setChecked(true);
        child<QCheckBox>(&w, "cbUpd")->setChecked(true);
        Dialogs::Script script;
        runImport(&w, script);
        QCOMPARE(script.texts(), (QStringList{Confirm, Imported}));
    }
    {
        TFrmImpKanja w;
        showActive(w);
        QCOMPARE(child<QLineEdit>(&w, "edtPath")->text(), file);
        QCOMPARE(list(&w, 1)->itemText(1), QStringLiteral("番号"));
        for (int n = 1; n <= 5; ++n)
            QCOMPARE(list(&w, n)->currentIndex(), n);
        for (int n = 6; n <= 12; ++n)
            QCOMPARE(list(&w, n)->currentIndex(), 0);
        QCOMPARE(list(&w, 13)->currentIndex(), 6);
        QVERIFY(child<QCheckBox>(&w, "cbHead")->isChecked());
        QVERIFY(child<QCheckBox>(&w, "cbUpd")->isChecked());
        QCOMPARE(w.focusWidget(), list(&w, 1));
    }
    // The file lost its last column: that mapping falls back, the others stay.
    csv(QStringLiteral("settings.csv"), QStringLiteral("番号,かな,氏名,性別,生年月日\r\n"));
    TFrmImpKanja w;
    showActive(w);
    QCOMPARE(list(&w, 5)->currentIndex(), 5);
    QCOMPARE(list(&w, 13)->currentIndex(), 0);
    QCOMPARE(patientRows(db(), 1), QStringList{"1 1 0 名  importer "});
}

void TstImpKanja::openerNeedsNothingHandedIn()
{
    QVERIFY(WindowOpeners().PatientImport);
    QString title;
    whenModal([&](QWidget *w) {
        title = w->findChild<QLabel *>(QStringLiteral("slblTitle"))->text();
        w->close();
    });
    QWidget owner;
    WindowOpeners().PatientImport(&owner);
    QCOMPARE(title, QStringLiteral("患者CSV取込処理"));
}

QTEST_MAIN(TstImpKanja)
#include "tst_impkanja.moc"
