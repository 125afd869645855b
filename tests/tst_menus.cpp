/*
 * Qt Test cases for the settings, statistics, print and version windows. Each menu test replaces
 * the entries of the shared window-opener table with recorders, clicks the menu buttons, and
 * compares the recorded names and the scripted dialog texts with what the login rank in the shared
 * session allows. cleanup() resets the table and the URL opener, so no test sees stubs left by
 * another. The version test sends mail links to a URL opener stub, then checks the hover colouring
 * and that Escape hides the window.
 */
#include "app/FrmMntMenuU.h"
#include "app/FrmPrnMenuU.h"
#include "app/FrmTokeiU.h"
#include "app/FrmVerU.h"
#include "app/ShellOpeners.h"
#include "app/Version.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/Shell.h"
#include "session/CommonU.h"
#include "session/Session.h"
#include "ui/WindowOpeners.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QtTest>

namespace {

// Expected refusal texts for the two rank levels. settingsMenuRanks_data builds its expected lists
// from these, so a change to the window's wording has to be made here as well.
const QString kUpdater = QStringLiteral("この処理は「更新ユーザー」以上の権限が必要です。");
const QString kAdmin = QStringLiteral("この処理は「管理者」以上の権限が必要です。");

// Points every entry of the window table at a recorder of the entry's name.
QStringList *recordOpenings()
{
    // The list is static so the lambdas below can append to it without capturing anything. It is
    // cleared on each call, so a test sees only its own openings, and the returned pointer stays
    // valid for the whole run.
    static QStringList opened;
    opened.clear();
    TWindowOpeners &o = WindowOpeners();
    // The outer lambda fixes the name and the inner one ignores the parent widget and appends that
    // name. The log's order is therefore the order of the clicks that reached an opener.
    const auto rec = [](const char *name) { return [name](QWidget *) { opened << QString::fromLatin1(name); }; };
    o.UserMaintenance = rec("UserMaintenance");
    o.PatientMaintenance = rec("PatientMaintenance");
    o.PatientImport = rec("PatientImport");
    o.FacilityName = rec("FacilityName");
    o.EfileImport = rec("EfileImport");
    o.RestraintCsv = rec("RestraintCsv");
    o.ReviewReport = rec("ReviewReport");
    o.ProgressReport = rec("ProgressReport");
    o.PeriodTally = rec("PeriodTally");
    o.DayCases = rec("DayCases");
    o.MonthCalendar = rec("MonthCalendar");
    return &opened;
}

void click(QWidget *w, const char *button)
{
    // findChild returns null when no button has that object name, so a renamed button crashes the
    // test here instead of failing a comparison.
    w->findChild<QPushButton *>(QString::fromLatin1(button))->click();
}

QString text(QWidget *w, const char *name)
{
    // Buttons are tried first, then labels. A name that is neither gives a null label and crashes,
    // as in click().
    if (auto *b = w->findChild<QPushButton *>(QString::fromLatin1(name)))
        return b->text();
    return w->findChild<QLabel *>(QString::fromLatin1(name))->text();
}

} // namespace

class TstMenus : public QObject {
    Q_OBJECT
private slots:
    // Dialog captions are compared with AppTitle, so the title is set once, before any window is
    // built.
    void initTestCase() { Dialogs::setApplicationTitle(AppTitle); }
    void cleanup()
    {
        // Puts back a default-constructed table and an empty URL opener after every test, so stubs
        // from recordOpenings() or versionWindow() cannot leak into the next test.
        WindowOpeners() = TWindowOpeners{};
        Shell::setUrlOpener({});
    }
    void settingsMenuRanks_data();
    void settingsMenuRanks();
    void statisticsAndPrintMenusNeedNoRank();
    void menusWithoutWindowsOpenNothing();
    void shellFillsEveryOpener();
    void versionWindow();
};

void TstMenus::settingsMenuRanks_data()
{
    QTest::addColumn<int>("rank");
    QTest::addColumn<QStringList>("refusals");
    QTest::addColumn<QStringList>("opened");
    // Worked rows in click order. Rank 0 is refused on buttons 1, 3 and 4 (updater, updater,
    // admin) and reaches only patient maintenance. Rank 1 is refused only on the facility button.
    // Rank 2 opens all four windows with no dialog.
    QTest::newRow("rank 0") << 0 << QStringList{kUpdater, kUpdater, kAdmin} << QStringList{"PatientMaintenance"};
    QTest::newRow("rank 1") << 1 << QStringList{kAdmin}
                            << QStringList{"UserMaintenance", "PatientMaintenance", "PatientImport"};
    QTest::newRow("rank 2") << 2 << QStringList{}
                            << QStringList{"UserMaintenance", "PatientMaintenance", "PatientImport", "FacilityName"};
}

void TstMenus::settingsMenuRanks()
{
    QFETCH(int, rank);
    QFETCH(QStringList, refusals);
    QFETCH(QStringList, opened);
    // The rank is kept as a plain int column and cast to TUserRank here. The session is global, so
    // the window built below reads this value.
    session().LoginUserRank = static_cast<TUserRank>(rank);
    QStringList *log = recordOpenings();
    // Captures the dialogs that the clicks raise. They are read back below through texts() and
    // shown().
    Dialogs::Script script;
    TFrmMntMenu frm;
    QCOMPARE(frm.windowTitle(), AppTitle);
    QCOMPARE(text(&frm, "slblTitle"), QStringLiteral("設定関係メニュー"));
    QCOMPARE(text(&frm, "bbtn01"), QStringLiteral("ユーザーメンテ"));
    QCOMPARE(text(&frm, "bbtn02"), QStringLiteral("患者情報メンテ"));
    QCOMPARE(text(&frm, "bbtn03"), QStringLiteral("患者情報CSV取込"));
    QCOMPARE(text(&frm, "bbtn04"), QStringLiteral("施設名称登録"));
    QCOMPARE(frm.width(), 367);
    // All four buttons are clicked whatever the rank, which checks that a refusal on one button
    // does not stop the next from working.
    for (const char *b : {"bbtn01", "bbtn02", "bbtn03", "bbtn04"})
        click(&frm, b);
    QCOMPARE(script.texts(), refusals);
    // Every refusal must carry the application title and a warning icon. With rank 2 the list is
    // empty and the loop checks nothing.
    for (const Dialogs::Shown &s : script.shown()) {
        QCOMPARE(s.caption, AppTitle);
        QCOMPARE(s.icon, Dialogs::Icon::Warning);
    }
    QCOMPARE(*log, opened);
}

void TstMenus::statisticsAndPrintMenusNeedNoRank()
{
    // With General rank, any rank check on these two menus would raise a dialog and fail the
    // empty-script check further down.
    session().LoginUserRank = TUserRank::General;
    QStringList *log = recordOpenings();
    Dialogs::Script script;
    TFrmTokei tokei;
    QCOMPARE(text(&tokei, "slblTitle"), QStringLiteral("統計メニュー"));
    QCOMPARE(text(&tokei, "bbtn01"), QStringLiteral("Eファイル取込"));
    QCOMPARE(text(&tokei, "bbtn02"), QStringLiteral("身体拘束情報CSV出力"));
    click(&tokei, "bbtn01");
    click(&tokei, "bbtn02");
    TFrmPrnMenu prn;
    QCOMPARE(text(&prn, "slblTitle"), QStringLiteral("印刷関係メニュー"));
    const QStringList captions{"指定期間検討記録一括出力", "指定期間経過記録一括出力", "期間指定患者別拘束集計",
                               "指定日付身体拘束患者一覧", "月間身体拘束一覧"};
    // Buttons bbtn01 to bbtn05 are named by their number, and i - 1 indexes the matching caption.
    for (int i = 1; i <= 5; ++i) {
        const QByteArray name = "bbtn0" + QByteArray::number(i);
        QCOMPARE(text(&prn, name.constData()), captions.at(i - 1));
        click(&prn, name.constData());
    }
    QVERIFY(script.shown().isEmpty());
    // The statistics openings come first because the statistics window's buttons were clicked
    // before the print window was built.
    QCOMPARE(*log,
             (QStringList{"EfileImport", "RestraintCsv", "ReviewReport", "ProgressReport", "PeriodTally", "DayCases",
                          "MonthCalendar"}));
}

void TstMenus::menusWithoutWindowsOpenNothing()
{
    // recordOpenings() is not called, so the table holds the empty entries left by cleanup().
    // Clicking bbtn02, which General rank may use, must then open nothing and raise no dialog.
    session().LoginUserRank = TUserRank::General;
    Dialogs::Script script;
    TFrmMntMenu frm;
    click(&frm, "bbtn02");
    click(&frm, "bbtn01");
    // The rank check still refuses before anything else.
    QCOMPARE(script.texts(), QStringList{kUpdater});
}

void TstMenus::shellFillsEveryOpener()
{
    // Fills the table as the application does. Each entry is then checked for holding a callable,
    // and QVERIFY2 reports the name of the first empty one.
    FillWindowOpeners();
    const TWindowOpeners &o = WindowOpeners();
    // Each pair is an entry's name and whether it is set. An entry added to TWindowOpeners is only
    // checked once it is listed here.
    const QList<std::pair<const char *, bool>> entries{{"CaseEntry", bool(o.CaseEntry)},
                                                       {"RestraintEnd", bool(o.RestraintEnd)},
                                                       {"ProgressRecords", bool(o.ProgressRecords)},
                                                       {"ReviewRecords", bool(o.ReviewRecords)},
                                                       {"ExclusionDays", bool(o.ExclusionDays)},
                                                       {"ReviewRecordReport", bool(o.ReviewRecordReport)},
                                                       {"ProgressRecordReport", bool(o.ProgressRecordReport)},
                                                       {"ExplanationDocument", bool(o.ExplanationDocument)},
                                                       {"UserMaintenance", bool(o.UserMaintenance)},
                                                       {"PatientMaintenance", bool(o.PatientMaintenance)},
                                                       {"PatientImport", bool(o.PatientImport)},
                                                       {"FacilityName", bool(o.FacilityName)},
                                                       {"UserList", bool(o.UserList)},
                                                       {"PatientList", bool(o.PatientList)},
                                                       {"EfileImport", bool(o.EfileImport)},
                                                       {"RestraintCsv", bool(o.RestraintCsv)},
                                                       {"ReviewReport", bool(o.ReviewReport)},
                                                       {"ProgressReport", bool(o.ProgressReport)},
                                                       {"PeriodTally", bool(o.PeriodTally)},
                                                       {"DayCases", bool(o.DayCases)},
                                                       {"MonthCalendar", bool(o.MonthCalendar)},
                                                       {"Backup", bool(o.Backup)},
                                                       {"Restore", bool(o.Restore)}};
    for (const auto &[name, filled] : entries)
        QVERIFY2(filled, name);
}

void TstMenus::versionWindow()
{
    // Loads EXEVersionData. The expected version is a build-time macro, so the test follows the
    // build's version without edits.
    ReadVersionData();
    QCOMPARE(EXEVersionData.ProductVersion, QStringLiteral(KOVO_EXPECTED_VERSION));
    QCOMPARE(TFrmVer::GetVersionText(), QStringLiteral(KOVO_EXPECTED_VERSION));

    QList<QUrl> opened;
    // The stub records each URL and reports success, so the clicks open nothing outside the test.
    // cleanup() removes it.
    Shell::setUrlOpener([&](const QUrl &url) {
        opened << url;
        return true;
    });
    TFrmVer frm;
    frm.set_Name(QStringLiteral("身体拘束管理支援システム「Kovo」"));
    frm.show();
    // Waits until the window is exposed, so the enter and leave events and the clicks below reach
    // a shown widget.
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    QCOMPARE(frm.windowTitle(), QStringLiteral("バージョン情報"));
    QCOMPARE(text(&frm, "lblName"), QStringLiteral("身体拘束管理支援システム「Kovo」"));
    QCOMPARE(text(&frm, "lblVer"), QStringLiteral(KOVO_EXPECTED_VERSION));
    QCOMPARE(text(&frm, "lblMail"), QStringLiteral("不具合・ご質問等はこちらまで"));

    auto *mail = frm.findChild<QLabel *>(QStringLiteral("lblMail"));
    // Enter must paint the link blue. Leave must restore the form's own text colour, not a fixed
    // black.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(mail, &enter);
    QCOMPARE(mail->palette().color(QPalette::WindowText), QColor(0x00, 0x00, 0xFF));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(mail, &leave);
    QCOMPARE(mail->palette().color(QPalette::WindowText), frm.palette().color(QPalette::WindowText));

    QTest::mouseClick(mail, Qt::LeftButton);
    // Both the mail label and Image2 open the same mailto URL, so two equal entries are expected.
    QTest::mouseClick(frm.findChild<QLabel *>(QStringLiteral("Image2")), Qt::LeftButton);
    const QUrl expected(QStringLiteral("mailto:" KOVO_EXPECTED_MAIL));
    QCOMPARE(opened, (QList<QUrl>{expected, expected}));

    // Escape on its own must hide the window.
    QTest::keyClick(&frm, Qt::Key_Escape);
    QVERIFY(!frm.isVisible());
}

QTEST_MAIN(TstMenus)
#include "tst_menus.moc"
