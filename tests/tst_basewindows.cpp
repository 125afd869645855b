/*
 * Tests for the two base window kinds, TFrmOBase with a bottom band and TFrmOBaseDlg without one,
 * mostly run over the same two data rows. Two small derived windows put the same controls on their
 * client area and record each FormShow call. makeWindow and seenBy let a data-driven test build
 * either kind from its withBand column and read back what FormShow recorded. Every test that sends
 * keys first makes the window active through showActive, because QTest key clicks depend on an
 * active window and a focus widget.
 */
#include "components/controls/ShadoLbl.h"
#include "platform/widgets/UiHelpers.h"
#include "session/CommonU.h"
#include "tests/support/WindowTest.h"
#include "ui/FrmOBaseDlgU.h"
#include "ui/FrmOBaseU.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// An edit that uses Esc itself, as an editing grid cell or a popup field does.
class GreedyEdit : public QLineEdit {
protected:
    // Esc is cleared here and never handed to QLineEdit, so the key event stays accepted and does
    // not travel up to the window; Esc can close the window from this edit only if the window
    // catches the key before the edit gets it.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape)
            clear();
        else
            QLineEdit::keyPressEvent(event);
    }
};

// The controls a derived window puts on its client area: two edits, a memo and a greedy edit.
void addControls(QWidget *area)
{
    // The layout and the edits belong to area; the object names set here are what the tests look
    // up through child<>.
    auto *layout = new QVBoxLayout(area);
    for (const char *name : {"edt1", "edt2"}) {
        auto *edit = new QLineEdit(area);
        edit->setObjectName(name);
        layout->addWidget(edit);
    }
    auto *memo = new QPlainTextEdit(area);
    memo->setObjectName("mem");
    layout->addWidget(memo);
    // Made without a parent; addWidget reparents it to area.
    auto *greedy = new GreedyEdit;
    greedy->setObjectName("edtGreedy");
    layout->addWidget(greedy);
}

// What a window's FormShow saw: how often it ran and whether the window was on screen.
struct FormShowSeen {
    // Counts every FormShow call, so a second run on re-showing or restoring would show up as 2.
    int runs = 0;
    // Holds isVisible from the latest call, which tells whether FormShow ran once the window was
    // already on screen rather than before.
    bool visible = false;
    void record(const QWidget *window)
    {
        ++runs;
        visible = window->isVisible();
    }
};

// Fills the client area, sets the title text and adds two bottom buttons, bbtnOk without a tooltip
// and bbtnPrint with one; closeButtonAndBottomBand expects their tooltips to end up as "F2" and
// the print text plus "（F3）".
class TFrmWithBand : public TFrmOBase {
public:
    FormShowSeen seen;
    TFrmWithBand()
    {
        addControls(clientArea());
        slblTitle()->setText(QStringLiteral("身体拘束管理一覧"));
        auto *ok = new QPushButton(QStringLiteral("登録"));
        ok->setObjectName("bbtnOk");
        addBottomButton(ok);
        auto *print = new QPushButton(QStringLiteral("印刷"));
        print->setObjectName("bbtnPrint");
        print->setToolTip(QStringLiteral("印刷します。"));
        // ClickFocus takes away the tab stop; the band test checks that F3 presses this button
        // without it taking focus.
        print->setFocusPolicy(Qt::ClickFocus);
        addBottomButton(print);
    }

protected:
    void FormShow() override { seen.record(this); }
};

// Only the shared controls; captionAndTitleBand expects this kind to have neither pnlBottom nor
// bbtnClose.
class TFrmWithoutBand : public TFrmOBaseDlg {
public:
    FormShowSeen seen;
    TFrmWithoutBand() { addControls(clientArea()); }

protected:
    void FormShow() override { seen.record(this); }
};

// Both window classes convert to std::unique_ptr<QDialog>, so tests can call exec and done on
// either one through the same pointer.
std::unique_ptr<QDialog> makeWindow(bool withBand)
{
    if (withBand)
        return std::make_unique<TFrmWithBand>();
    return std::make_unique<TFrmWithoutBand>();
}

// Any window that is not a TFrmWithBand is taken to be a TFrmWithoutBand, so pass only windows
// made by makeWindow.
const FormShowSeen &seenBy(QDialog *window)
{
    if (auto *band = dynamic_cast<TFrmWithBand *>(window))
        return band->seen;
    return static_cast<TFrmWithoutBand *>(window)->seen;
}

void showActive(QWidget *window)
{
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
}

} // namespace

class TstBaseWindows : public QObject {
    Q_OBJECT
private slots:
    void bothKinds_data();
    void captionAndTitleBand();
    void captionAndTitleBand_data() { bothKinds_data(); }
    void formShowRunsOnceOnTheFirstShowing();
    void formShowRunsOnceOnTheFirstShowing_data() { bothKinds_data(); }
    void enterMovesOnButNotInMemo();
    void enterMovesOnButNotInMemo_data() { bothKinds_data(); }
    void enterPassesASearchButtonByAndPressesItWhenFocused();
    void escapeClosesFromAnyControl_data();
    void escapeClosesFromAnyControl();
    void escapeAsksTheWindowLikeClosing();
    void closeButtonAndBottomBand();
};

// Row "TFrmOBase" gives withBand true and row "TFrmOBaseDlg" gives false; three tests take these
// rows through their own _data slots.
void TstBaseWindows::bothKinds_data()
{
    QTest::addColumn<bool>("withBand");
    QTest::newRow("TFrmOBase") << true;
    QTest::newRow("TFrmOBaseDlg") << false;
}

void TstBaseWindows::captionAndTitleBand()
{
    QFETCH(bool, withBand);
    auto window = makeWindow(withBand);
    QCOMPARE(window->windowTitle(), QStringLiteral("身体拘束管理支援「Kovo」"));
    QCOMPARE(window->windowTitle(), AppTitle);
    // The title label is expected to be a 16 px white caption, centred, with a vertical gradation
    // from 0x000080 to 0x0000FF and no shadow or highlight.
    auto *title = child<TShadowLabel>(window.get(), "slblTitle");
    QCOMPARE(title->font().pixelSize(), 16);
    QCOMPARE(title->palette().color(QPalette::WindowText), QColor(Qt::white));
    QVERIFY(title->gradation());
    QVERIFY(title->gradateVert());
    QCOMPARE(title->gradationColor(), QColor(0, 0, 0xFF));
    QCOMPARE(title->palette().color(QPalette::Window), QColor(0, 0, 0x80));
    QVERIFY(!title->shadow()->visible());
    QVERIFY(!title->highlight()->visible());
    QCOMPARE(title->alignment(), Qt::AlignCenter);

    showActive(window.get());
    // Sizes are read only after showing, once the layout has placed the panels: pnlTop is 32 px
    // high and the title fills it.
    QCOMPARE(child<QWidget>(window.get(), "pnlTop")->height(), 32);
    QCOMPARE(title->geometry(), child<QWidget>(window.get(), "pnlTop")->rect());
    QCOMPARE(window->findChild<QWidget *>("pnlBottom") != nullptr, withBand);
    QCOMPARE(window->findChild<QPushButton *>("bbtnClose") != nullptr, withBand);
}

void TstBaseWindows::formShowRunsOnceOnTheFirstShowing()
{
    QFETCH(bool, withBand);
    auto window = makeWindow(withBand);
    const FormShowSeen &seen = seenBy(window.get());
    QCOMPARE(seen.runs, 0); // not when the window is made
    showActive(window.get());
    QCOMPARE(seen.runs, 1);
    QVERIFY(seen.visible);
    // Shown again, minimised and restored: what it read stays as it is.
    window->hide();
    showActive(window.get());
    window->showMinimized();
    window->showNormal();
    // Processes pending events so that a show or restore handled later still falls before the
    // count is checked.
    QTest::qWait(0);
    QCOMPARE(seen.runs, 1);
}

// A search button between two fields, as beside a patient number: Tab reaches it, Enter after
// a typed value goes on to the next field, and Enter on the button presses it.
void TstBaseWindows::enterPassesASearchButtonByAndPressesItWhenFocused()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *number = new QLineEdit(&window);
    auto *search = new QToolButton(&window);
    auto *plain = new QPushButton(&window);
    auto *name = new QLineEdit(&window);
    for (QWidget *control : {static_cast<QWidget *>(number), static_cast<QWidget *>(search),
                             static_cast<QWidget *>(plain), static_cast<QWidget *>(name)})
        layout->addWidget(control);
    // TabFocus lets Tab stop on both buttons, while EnterMovesFocus is expected to pass them by.
    search->setFocusPolicy(Qt::TabFocus);
    plain->setFocusPolicy(Qt::TabFocus);
    int searches = 0;
    int plains = 0;
    connect(search, &QToolButton::clicked, [&] { ++searches; });
    connect(plain, &QPushButton::clicked, [&] { ++plains; });
    // Owned by window through its parent; installing it is all it takes for Enter to move focus
    // here.
    new EnterMovesFocus(&window);
    showActive(&window);

    number->setFocus();
    QTest::keyClicks(number, "123");
    // From number, Return skips both buttons and lands on name without clicking either.
    QTest::keyClick(number, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), name);
    QCOMPARE(searches + plains, 0);

    number->setFocus();
    QTest::keyClick(number, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), search);
    QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(searches, 1);
    QTest::keyClick(search, Qt::Key_Tab);
    // Keypad Enter on a focused button presses it just as Return does.
    QTest::keyClick(plain, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(plains, 1);
    QCOMPARE(number->text(), QStringLiteral("123"));
}

void TstBaseWindows::enterMovesOnButNotInMemo()
{
    QFETCH(bool, withBand);
    auto window = makeWindow(withBand);
    showActive(window.get());
    auto *edt1 = child<QLineEdit>(window.get(), "edt1");
    auto *edt2 = child<QLineEdit>(window.get(), "edt2");
    auto *mem = child<QPlainTextEdit>(window.get(), "mem");

    edt1->setFocus();
    QTest::keyClicks(edt1, "ab");
    QTest::keyClick(edt1, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), edt2);
    // Keypad Enter moves on like Return; after edt2 the next control is the memo.
    QTest::keyClick(edt2, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(QApplication::focusWidget(), mem);
    QCOMPARE(edt1->text(), QStringLiteral("ab"));

    QTest::keyClicks(mem, "x");
    // Inside the memo Return is a newline: text becomes "x\ny", focus stays and the window stays
    // open.
    QTest::keyClick(mem, Qt::Key_Return);
    QTest::keyClicks(mem, "y");
    QCOMPARE(QApplication::focusWidget(), mem);
    QCOMPARE(mem->toPlainText(), QStringLiteral("x\ny"));
    QVERIFY(window->isVisible());
}

void TstBaseWindows::escapeClosesFromAnyControl_data()
{
    QTest::addColumn<bool>("withBand");
    QTest::addColumn<QString>("control");
    // Six rows: edt1, the memo and the greedy edit in each window kind.
    for (bool band : {true, false})
        for (const char *control : {"edt1", "mem", "edtGreedy"})
            QTest::addRow("%s in %s", control, band ? "TFrmOBase" : "TFrmOBaseDlg") << band << control;
}

void TstBaseWindows::escapeClosesFromAnyControl()
{
    QFETCH(bool, withBand);
    QFETCH(QString, control);
    auto window = makeWindow(withBand);
    int result = -1;
    // exec blocks, so the typing and the Esc are queued to run inside its modal loop.
    QTimer::singleShot(0, [&] {
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        auto *w = child<QWidget>(window.get(), control.toLatin1());
        w->setFocus();
        QTest::keyClicks(w, "text");
        QTest::keyClick(w, Qt::Key_Escape);
    });
    // A fallback result of 99 makes a missed Esc fail the comparison instead of leaving the test
    // waiting.
    QTimer::singleShot(3000, [&] { window->done(99); }); // only when Esc did nothing
    result = window->exec();
    QCOMPARE(result, int(QDialog::Rejected));
}

// Esc closes the way the close button does, so a window that refuses to close stays.
void TstBaseWindows::escapeAsksTheWindowLikeClosing()
{
    // Ignores every close event and counts it, so Esc and the close button can be seen asking
    // without closing.
    class TFrmRefusing : public TFrmWithBand {
    public:
        int asked = 0;

    protected:
        void closeEvent(QCloseEvent *event) override
        {
            ++asked;
            event->ignore();
        }
    } window;
    showActive(&window);
    auto *edt1 = child<QLineEdit>(&window, "edt1");
    edt1->setFocus();
    QTest::keyClick(edt1, Qt::Key_Escape);
    QCOMPARE(window.asked, 1);
    QVERIFY(window.isVisible());
    // The close button reaches the same closeEvent, raising the count to 2 while the window stays.
    child<QPushButton>(&window, "bbtnClose")->click();
    QCOMPARE(window.asked, 2);
    QVERIFY(window.isVisible());
}

void TstBaseWindows::closeButtonAndBottomBand()
{
    TFrmWithBand window;
    auto *band = child<QWidget>(&window, "pnlBottom");
    auto *close = child<QPushButton>(&window, "bbtnClose");
    QCOMPARE(close->text(), QStringLiteral(" 閉じる"));
    QCOMPARE(close->toolTip(), QStringLiteral("処理を終了します。"));
    // The close button has no tab stop.
    QVERIFY(!(close->focusPolicy() & Qt::TabFocus));

    showActive(&window);
    // Band 46 px high and a 105×35 button placed at y 6, which leaves 5 px below it.
    QCOMPARE(band->height(), 46);
    QCOMPARE(close->size(), QSize(105, 35));
    QCOMPARE(close->y(), 6);
    // Derived buttons line up left of the close button, in the order added.
    auto *ok = child<QPushButton>(&window, "bbtnOk");
    auto *print = child<QPushButton>(&window, "bbtnPrint");
    QCOMPARE(ok->parentWidget(), band);
    QVERIFY(ok->x() < print->x());
    QVERIFY(print->x() < close->x());
    // No tab stop, yet a key reaches each button, named in its hint: F2 onward from the left.
    QCOMPARE(ok->toolTip(), QStringLiteral("F2"));
    QCOMPARE(print->toolTip(), QStringLiteral("印刷します。（F3）"));
    QCOMPARE(close->toolTip(), QStringLiteral("処理を終了します。（Esc）"));
    QSignalSpy printed(print, &QPushButton::clicked);
    QSignalSpy saved(ok, &QPushButton::clicked);
    // F3 is sent to an edit, not to the button; QTRY_COMPARE waits in case the click arrives
    // through the event loop.
    QTest::keyClick(child<QWidget>(&window, "edt1"), Qt::Key_F3);
    QTRY_COMPARE(printed.size(), 1);
    QCOMPARE(saved.size(), 0);
    QVERIFY(!print->hasFocus());
    // Anchored right: the close button follows a wider window.
    const int gap = band->width() - close->geometry().right();
    window.resize(window.width() + 200, window.height());
    QTRY_COMPARE(band->width() - close->geometry().right(), gap);
    // Hidden so that exec shows it again as a modal window.
    window.hide();

    int result = -1;
    // Queued click inside exec; the close button ends the window with Rejected.
    QTimer::singleShot(0, close, &QPushButton::click);
    result = window.exec();
    QCOMPARE(result, int(QDialog::Rejected));
}

QTEST_MAIN(TstBaseWindows)
#include "tst_basewindows.moc"
