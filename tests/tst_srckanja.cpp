#include "components/controls/DBGridEx.h"
#include "components/controls/plDateEdit.h"
#include "data/PatientStore.h"
#include "platform/core/DbConnection.h"
#include "platform/core/DbQuery.h"
#include "platform/core/RecordSetModel.h"
#include "platform/core/SearchText.h"
#include "session/Session.h"
#include "session/UntDM.h"
#include "tests/support/RecordFixture.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/WindowTest.h"
#include "tests/support/WindowTestBase.h"
#include "ui/FrmSrcKanjaU.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace RecordFixture;

namespace {

const int baseLines = 11; // the select list, the table and the current-row condition

QList<int> shownIds(QWidget *window)
{
    auto *model = child<TDBGridEx>(window, "dbgMei")->recordSetModel();
    QList<int> ids;
    for (int row = 0; row < model->rowCount(); ++row)
        ids << model->field(row, QStringLiteral("ID")).asInteger();
    return ids;
}

QString shownText(QWidget *window, int row, int column)
{
    auto *model = child<TDBGridEx>(window, "dbgMei")->recordSetModel();
    return model->data(model->index(row, column)).toString();
}

} // namespace

class TstSrcKanja : public WindowTestBase {
    Q_OBJECT
public:
    TstSrcKanja() : WindowTestBase(TestDatabase::Content::Tables) { }

private slots:
    void statementBuilding_data();
    void statementBuilding();

    void initTestCase();
    void init();
    void cleanup();
    void showingRunsNoSearchAndOkIsOff();
    void filters_data();
    void filters();
    void kanaWidthAndBackslash_data();
    void kanaWidthAndBackslash();
    void birthAndSexDisplay();
    void emptyResultTurnsOkOff();
    void titleSortStaysForLaterSearches();
    void choosing_data();
    void choosing();
    void cancelKeepsId();

private:
    void search(const QString &kana = QString());

    std::unique_ptr<TFrmSrcKanja> m_window;
};

void TstSrcKanja::statementBuilding_data()
{
    QTest::addColumn<QString>("kana");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("telephone");
    QTest::addColumn<bool>("useBirth");
    QTest::addColumn<int>("sex");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QVariantMap>("params");

    const QDate birth(1949, 4, 3);
    const QString kanaLine =
        QStringLiteral(" AND ") + kanaSearchKey(QStringLiteral("\"KANA\"")) + QStringLiteral(" LIKE :KANA");
    QTest::newRow("nothing") << ""
                             << ""
                             << "" << false << 0 << QStringList() << QVariantMap();
    QTest::newRow("blanks add nothing") << " \t "
                                        << "  "
                                        << " " << false << 0 << QStringList() << QVariantMap();
    QTest::newRow("kana trimmed") << " ヤマダ "
                                  << ""
                                  << "" << false << 0 << QStringList{kanaLine} << QVariantMap{{"KANA", "%ヤマダ%"}};
    QTest::newRow("quote and wildcards as typed")
        << "オ'ニ%_"
        << ""
        << "" << false << 0 << QStringList{kanaLine} << QVariantMap{{"KANA", "%オ'ニ%_%"}};
    QTest::newRow("kana in one width, backslash doubled")
        << "ﾔﾏﾀﾞ\\"
        << ""
        << "" << false << 0 << QStringList{kanaLine} << QVariantMap{{"KANA", "%ヤマダ\\\\%"}};
    QTest::newRow("backslash in the address matches itself")
        << ""
        << "a\\%b"
        << "" << false << 0 << QStringList{" AND \"ADR1\" LIKE :ADR"} << QVariantMap{{"ADR", "%a\\\\%b%"}};
    QTest::newRow("address") << ""
                             << "東京"
                             << "" << false << 0 << QStringList{" AND \"ADR1\" LIKE :ADR"}
                             << QVariantMap{{"ADR", "%東京%"}};
    QTest::newRow("telephone, fixed or mobile")
        << ""
        << ""
        << "03-1" << false << 0 << QStringList{" AND ((\"KEITAI\" LIKE :TEL)", "  OR (\"TEL\" LIKE :TEL))"}
        << QVariantMap{{"TEL", "%03-1%"}};
    QTest::newRow("birth ticked") << ""
                                  << ""
                                  << "" << true << 0 << QStringList{" AND \"BIRTH\" = :BIRTH"}
                                  << QVariantMap{{"BIRTH", birth}};
    QTest::newRow("male") << ""
                          << ""
                          << "" << false << 1 << QStringList{" AND \"SEX\" = :SEX"} << QVariantMap{{"SEX", 0}};
    QTest::newRow("female") << ""
                            << ""
                            << "" << false << 2 << QStringList{" AND \"SEX\" = :SEX"} << QVariantMap{{"SEX", 1}};
    QTest::newRow("all together")
        << "ア"
        << "県"
        << "9" << true << 2
        << QStringList{kanaLine,
                       " AND \"ADR1\" LIKE :ADR",
                       " AND ((\"KEITAI\" LIKE :TEL)",
                       "  OR (\"TEL\" LIKE :TEL))",
                       " AND \"BIRTH\" = :BIRTH",
                       " AND \"SEX\" = :SEX"}
        << QVariantMap{{"KANA", "%ア%"}, {"ADR", "%県%"}, {"TEL", "%9%"}, {"BIRTH", birth}, {"SEX", 1}};
}

void TstSrcKanja::statementBuilding()
{
    QFETCH(QString, kana);
    QFETCH(QString, address);
    QFETCH(QString, telephone);
    QFETCH(bool, useBirth);
    QFETCH(int, sex);
    QFETCH(QStringList, lines);
    QFETCH(QVariantMap, params);

    DbConnection connection;
    DbQuery query(connection);
    TPatientSearch search{kana, address, telephone, useBirth, QDate(1949, 4, 3), sex};
    BuildPatientSearch(query, search);
    const QStringList all = query.sql().split(u'\n');
    QCOMPARE(all.mid(0, 2), (QStringList{"SELECT \"ID\"", "     , \"KANA\""}));
    QCOMPARE(all.at(baseLines - 1), QStringLiteral(" WHERE \"ACTKBN\" = 1 AND \"DELKBN\" = 0"));
    QCOMPARE(all.mid(baseLines), lines);
    QCOMPARE(query.paramNames(), QStringList(params.keys()));
    for (auto it = params.constBegin(); it != params.constEnd(); ++it)
        QCOMPARE(query.paramValue(it.key()), it.value());
}

void TstSrcKanja::initTestCase()
{
    WindowTestBase::initTestCase();
    DbConnection &db = fixture();
    // ID 1 has an older version; ID 2 is deleted; ID 4 lives in 東京 only on its second
    // address line; 1949-04-03 began a daylight-saving period in Tokyo at midnight.
    addPatient(db,
               {.id = 1,
                .act = 0,
                .name = "患者1",
                .kana = "ヤマダタロウ",
                .sex = 0,
                .birth = "19500101",
                .post = "100-0001",
                .adr1 = "東京都",
                .adr2 = "",
                .tel = "03-1111",
                .keitai = ""});
    addPatient(db,
               {.id = 1,
                .rno = 2,
                .name = "患者1",
                .kana = "ヤマダ タロウ",
                .sex = 0,
                .birth = "19500102",
                .post = "100-0001",
                .adr1 = "千葉県",
                .adr2 = "",
                .tel = "043-1111",
                .keitai = ""});
    addPatient(db,
               {.id = 2,
                .act = 0,
                .del = 1,
                .name = "患者2",
                .kana = "ヤマダハナコ",
                .sex = 1,
                .birth = "19600505",
                .post = "100-0001",
                .adr1 = "東京都",
                .adr2 = "",
                .tel = "",
                .keitai = ""});
    addPatient(db,
               {.id = 3,
                .name = "患者3",
                .kana = "オ'ニール",
                .sex = 1,
                .birth = "19490403",
                .post = "100-0001",
                .adr1 = "東京都港区",
                .adr2 = "",
                .tel = "03-5555",
                .keitai = "090-2222"});
    addPatient(db,
               {.id = 4,
                .name = "患者4",
                .kana = "スズキ%",
                .post = "100-0001",
                .adr1 = "大阪府",
                .adr2 = "東京都",
                .tel = "",
                .keitai = ""});
    addPatient(db,
               {.id = 5,
                .name = "患者5",
                .kana = "サトウ",
                .sex = 0,
                .birth = "18991230",
                .post = "100-0001",
                .adr1 = "京都府",
                .adr2 = "",
                .tel = "075-3333",
                .keitai = ""});
    database().keepRowsAsBase();
}

void TstSrcKanja::init()
{
    WindowTestBase::init();
    m_window = std::make_unique<TFrmSrcKanja>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TstSrcKanja::cleanup()
{
    m_window.reset();
    WindowTestBase::cleanup();
}

void TstSrcKanja::search(const QString &kana)
{
    child<QLineEdit>(m_window.get(), "edtName")->setText(kana);
    child<QPushButton>(m_window.get(), "bbtnSrc")->click();
}

void TstSrcKanja::showingRunsNoSearchAndOkIsOff()
{
    QCOMPARE(m_window->windowTitle(), QStringLiteral("OVO2"));
    QCOMPARE(child<QLabel>(m_window.get(), "slblTitle")->text(), QStringLiteral("患者検索"));
    QVERIFY(m_window->windowState() & Qt::WindowMaximized);
    QCOMPARE(m_window->minimumSize(), QSize(780, 300));
    auto *grid = child<TDBGridEx>(m_window.get(), "dbgMei");
    QCOMPARE(grid->recordSetModel()->rowCount(), 0);
    QStringList titles;
    for (int c = 0; c < grid->recordSetModel()->columnCount(); ++c)
        titles << grid->recordSetModel()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(titles,
             (QStringList{"ID", "患者名", "カナ", "性別", "生年月日", "郵便番号", "住所", "電話番号", "携帯番号"}));
    QCOMPARE(grid->cellAlignment(0) & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    QCOMPARE(grid->cellAlignment(3) & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QVERIFY(!child<QPushButton>(m_window.get(), "bbtnOk")->isEnabled());
    QVERIFY(!child<TplDateEdit>(m_window.get(), "dtpBirth")->isEnabled());
    QVERIFY(child<QRadioButton>(m_window.get(), "rbAll")->isChecked());
    child<QCheckBox>(m_window.get(), "cbBirth")->click();
    QVERIFY(child<TplDateEdit>(m_window.get(), "dtpBirth")->isEnabled());
    child<QCheckBox>(m_window.get(), "cbBirth")->click();
    QVERIFY(!child<TplDateEdit>(m_window.get(), "dtpBirth")->isEnabled());
}

void TstSrcKanja::filters_data()
{
    QTest::addColumn<QString>("kana");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("telephone");
    QTest::addColumn<QString>("sex");
    QTest::addColumn<QDate>("birth"); // filled into the date field
    QTest::addColumn<bool>("useBirth");
    QTest::addColumn<QList<int>>("ids");

    const QDate none;
    QTest::newRow("no condition: current rows only") << ""
                                                     << ""
                                                     << ""
                                                     << "rbAll" << none << false << QList<int>{1, 3, 4, 5};
    QTest::newRow("blank kana") << "   "
                                << ""
                                << ""
                                << "rbAll" << none << false << QList<int>{1, 3, 4, 5};
    QTest::newRow("kana of the current version") << "ヤマダ"
                                                 << ""
                                                 << ""
                                                 << "rbAll" << none << false << QList<int>{1};
    QTest::newRow("quote in the kana") << "オ'ニ"
                                       << ""
                                       << ""
                                       << "rbAll" << none << false << QList<int>{3};
    QTest::newRow("percent is a wildcard") << "ス%キ"
                                           << ""
                                           << ""
                                           << "rbAll" << none << false << QList<int>{4};
    QTest::newRow("underscore is a wildcard") << "ヤマダ_タロウ"
                                              << ""
                                              << ""
                                              << "rbAll" << none << false << QList<int>{1};
    QTest::newRow("first address line only") << ""
                                             << "東京"
                                             << ""
                                             << "rbAll" << none << false << QList<int>{3};
    QTest::newRow("mobile number") << ""
                                   << ""
                                   << "2222"
                                   << "rbAll" << none << false << QList<int>{3};
    QTest::newRow("fixed number") << ""
                                  << ""
                                  << "1111"
                                  << "rbAll" << none << false << QList<int>{1};
    QTest::newRow("male") << ""
                          << ""
                          << ""
                          << "rbMale" << none << false << QList<int>{1, 5};
    QTest::newRow("female") << ""
                            << ""
                            << ""
                            << "rbFemale" << none << false << QList<int>{3};
    QTest::newRow("birth ticked") << ""
                                  << ""
                                  << ""
                                  << "rbAll" << QDate(1949, 4, 3) << true << QList<int>{3};
    QTest::newRow("birth filled but not ticked") << ""
                                                 << ""
                                                 << ""
                                                 << "rbAll" << QDate(1949, 4, 3) << false << QList<int>{1, 3, 4, 5};
    QTest::newRow("conditions combine") << ""
                                        << "東京"
                                        << ""
                                        << "rbMale" << none << false << QList<int>{};
}

void TstSrcKanja::filters()
{
    QFETCH(QString, kana);
    QFETCH(QString, address);
    QFETCH(QString, telephone);
    QFETCH(QString, sex);
    QFETCH(QDate, birth);
    QFETCH(bool, useBirth);
    QFETCH(QList<int>, ids);

    QWidget *w = m_window.get();
    child<QLineEdit>(w, "edtAdr")->setText(address);
    child<QLineEdit>(w, "edtTel")->setText(telephone);
    child<QRadioButton>(w, sex.toLatin1())->setChecked(true);
    if (birth.isValid()) {
        child<QCheckBox>(w, "cbBirth")->setChecked(true);
        child<TplDateEdit>(w, "dtpBirth")->setDate(birth);
    }
    child<QCheckBox>(w, "cbBirth")->setChecked(useBirth);
    search(kana);
    QCOMPARE(shownIds(w), ids);
    QCOMPARE(child<QPushButton>(w, "bbtnOk")->isEnabled(), !ids.isEmpty());
}

void TstSrcKanja::kanaWidthAndBackslash_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("kana");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QList<int>>("ids");
    const QString halfWidth = QStringLiteral("ﾀﾅｶ ｲﾁﾛｳ");
    QTest::newRow("full-width kana finds half-width") << halfWidth << "タナカ"
                                                      << "" << QList<int>{6};
    QTest::newRow("half-width kana finds full-width") << halfWidth << "ﾔﾏﾀﾞ ﾀﾛｳ"
                                                      << "" << QList<int>{1};
    QTest::newRow("half-width finds half-width") << halfWidth << "ｲﾁﾛｳ"
                                                 << "" << QList<int>{6};
    QTest::newRow("hiragana finds full-width") << halfWidth << "やまだ たろう"
                                               << "" << QList<int>{1};
    QTest::newRow("hiragana finds half-width") << halfWidth << "たなか"
                                               << "" << QList<int>{6};
    QTest::newRow("katakana finds hiragana") << "たなか いちろう"
                                             << "タナカ"
                                             << "" << QList<int>{6};
    QTest::newRow("half-width finds hiragana") << "たなか いちろう"
                                               << "ｲﾁﾛｳ"
                                               << "" << QList<int>{6};
    QTest::newRow("backslash matches itself") << halfWidth << ""
                                              << "港区\\芝" << QList<int>{6};
    QTest::newRow("backslash alone") << halfWidth << ""
                                     << "\\" << QList<int>{6};
    QTest::newRow("percent still a wildcard") << halfWidth << ""
                                              << "港%芝" << QList<int>{6};
}

// A patient from another system: kana in another width or in hiragana, and a backslash in
// the address.
void TstSrcKanja::kanaWidthAndBackslash()
{
    QFETCH(QString, stored);
    QFETCH(QString, kana);
    QFETCH(QString, address);
    QFETCH(QList<int>, ids);
    DbConnection &program = fixture();
    addPatient(program,
               {.id = 6,
                .name = "患者6",
                .kana = stored,
                .sex = 0,
                .birth = "19700707",
                .post = "100-0001",
                .adr1 = "港区\\芝",
                .adr2 = "",
                .tel = "",
                .keitai = ""});
    child<QLineEdit>(m_window.get(), "edtAdr")->setText(address);
    search(kana);
    DbQuery remove(program);
    remove.add(QStringLiteral(R"(DELETE FROM "OVO2"."M_KANJA" WHERE "ID" = 6)"));
    remove.execSQL();
    QCOMPARE(shownIds(m_window.get()), ids);
    QCOMPARE(shownText(m_window.get(), 0, 2), ids == QList<int>{6} ? stored : QStringLiteral("ヤマダ タロウ"));
}

void TstSrcKanja::birthAndSexDisplay()
{
    search();
    QCOMPARE(shownIds(m_window.get()), (QList<int>{1, 3, 4, 5}));
    QCOMPARE(shownText(m_window.get(), 0, 3), QStringLiteral("男性"));
    QCOMPARE(shownText(m_window.get(), 0, 4), QStringLiteral("昭和25年1月2日"));
    QCOMPARE(shownText(m_window.get(), 1, 3), QStringLiteral("女性"));
    QCOMPARE(shownText(m_window.get(), 1, 4), QStringLiteral("昭和24年4月3日"));
    QCOMPARE(shownText(m_window.get(), 1, 6), QStringLiteral("東京都港区"));
    QCOMPARE(shownText(m_window.get(), 2, 3), QString()); // no sex
    QCOMPARE(shownText(m_window.get(), 2, 4), QString()); // no birth date
    QCOMPARE(shownText(m_window.get(), 2, 6), QStringLiteral("大阪府東京都"));
    QCOMPARE(shownText(m_window.get(), 3, 4), QString()); // the zero date
}

void TstSrcKanja::emptyResultTurnsOkOff()
{
    search();
    QVERIFY(child<QPushButton>(m_window.get(), "bbtnOk")->isEnabled());
    search(QStringLiteral("ナイ"));
    QCOMPARE(shownIds(m_window.get()), QList<int>());
    QVERIFY(!child<QPushButton>(m_window.get(), "bbtnOk")->isEnabled());
    // A double click on the empty grid chooses nothing.
    auto *grid = child<TDBGridEx>(m_window.get(), "dbgMei");
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    QVERIFY(m_window->isVisible());
    QCOMPARE(m_window->result(), 0);
}

void TstSrcKanja::titleSortStaysForLaterSearches()
{
    auto *grid = child<TDBGridEx>(m_window.get(), "dbgMei");
    search();
    QCOMPARE(shownIds(m_window.get()), (QList<int>{1, 3, 4, 5}));
    emit grid->titleClick(0); // ID again: descending
    QCOMPARE(shownIds(m_window.get()), (QList<int>{5, 4, 3, 1}));
    search();
    QCOMPARE(shownIds(m_window.get()), (QList<int>{5, 4, 3, 1}));
    QCOMPARE(grid->currentRow(), 0);
    emit grid->titleClick(2); // カナ, ascending
    QCOMPARE(shownIds(m_window.get()), (QList<int>{3, 5, 4, 1}));
    emit grid->titleClick(2);
    QCOMPARE(shownIds(m_window.get()), (QList<int>{1, 4, 5, 3}));
    search(QStringLiteral("ス"));
    QCOMPARE(shownIds(m_window.get()), (QList<int>{4}));
    search();
    QCOMPARE(shownIds(m_window.get()), (QList<int>{1, 4, 5, 3}));
}

void TstSrcKanja::choosing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("OK button") << "ok";
    QTest::newRow("Enter in the grid") << "enter";
    QTest::newRow("double click") << "double";
}

void TstSrcKanja::choosing()
{
    QFETCH(QString, how);
    m_window.reset();
    int id = -1;
    bool chosen = false;
    QTimer::singleShot(0, [&] {
        QVERIFY(FrmSrcKanja);
        QVERIFY(QTest::qWaitForWindowActive(FrmSrcKanja));
        QWidget *w = FrmSrcKanja;
        child<QLineEdit>(w, "edtName")->setText(QStringLiteral("ス"));
        child<QPushButton>(w, "bbtnSrc")->click();
        child<QLineEdit>(w, "edtName")->clear();
        child<QPushButton>(w, "bbtnSrc")->click();
        auto *grid = child<TDBGridEx>(w, "dbgMei");
        QCOMPARE(QApplication::focusWidget(), grid);
        grid->recordSetModel()->setCurrentRow(1); // ID 3
        if (how == "ok") {
            child<QPushButton>(w, "bbtnOk")->click();
        } else if (how == "enter") {
            QTest::keyClick(grid, Qt::Key_Return);
        } else {
            const QRect cell = grid->visualRect(grid->model()->index(1, 1));
            const QPoint at = grid->viewport()->mapTo(w, cell.center());
            QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(w->windowHandle(), Qt::LeftButton, {}, at);
        }
    });
    QTimer::singleShot(5000, [] {
        if (FrmSrcKanja)
            FrmSrcKanja->reject();
    });
    QWidget owner;
    chosen = SearchPatient(&owner, id);
    QVERIFY(chosen);
    QCOMPARE(id, 3);
    QVERIFY(!FrmSrcKanja);
}

void TstSrcKanja::cancelKeepsId()
{
    m_window->set_ID(77);
    search();
    child<QPushButton>(m_window.get(), "bbtnCancel")->click();
    QCOMPARE(m_window->result(), int(QDialog::Rejected));
    QCOMPARE(m_window->_ID(), 77);
}

QTEST_MAIN(TstSrcKanja)
#include "tst_srckanja.moc"
