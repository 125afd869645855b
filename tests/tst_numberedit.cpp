/*
 * Tests TNumberEdit by driving it the way a user would: key clicks, clipboard paste, input-method
 * commits and focus moves inside a shown, active window. NumberWindow builds that window with the
 * edit and a plain QLineEdit to move focus to, and configure turns a short settings string into
 * setter calls. Each data-driven slot pairs a *_data table with a body that fetches the row, sets
 * the edit up, acts on it, then compares text and value, often both while focused and after
 * leaving. The remaining slots cover caret placement, integer-length limits, bound setters and
 * what a handler of exited sees.
 */
#include "components/controls/NumberEdit.h"
#include "platform/core/DbError.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

// A window with the edit under test and a second field to leave it for.
struct NumberWindow {
    // Declared before edit and other, so it already exists when their initializers pass &window as
    // parent; it owns both and deletes them when the struct is destroyed.
    QWidget window;
    TNumberEdit *edit = new TNumberEdit(&window);
    QLineEdit *other = new QLineEdit(&window);

    NumberWindow()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(edit);
        layout->addWidget(other);
        window.show();
        // Focus-in and focus-out events reach widgets only in the active window, so without
        // activation enter() and leave() would never make the edit reformat or emit exited; qFatal
        // stops the run rather than letting every focus-based check fail obscurely.
        QApplication::setActiveWindow(&window);
        if (!QTest::qWaitForWindowActive(&window))
            qFatal("window not active");
    }
    // leave() is what the tests use to make the edit lose focus, which is when they expect its
    // final formatting, clamping and the exited signal.
    void enter() { edit->setFocus(Qt::TabFocusReason); }
    void leave() { other->setFocus(Qt::TabFocusReason); }
};

// "figure=2;round=rmRound;comma;fixed;limit;max=999;min=5;maxint=3;zero=off;hex;validminus"
static void configure(TNumberEdit *edit, const QString &setup)
{
    // SkipEmptyParts ignores doubled or trailing semicolons, and section(u'=', 1) is everything
    // after the first '=', empty for bare flags such as "comma"; so "figure=2;round=rmRound"
    // becomes setFigure(2) then setRoundMode(rmRound), applied in the string's order.
    for (const QString &item : setup.split(u';', Qt::SkipEmptyParts)) {
        const QString key = item.section(u'=', 0, 0), value = item.section(u'=', 1);
        // Any round value other than "rmRound" selects rmUp, and any zero value other than "off"
        // makes zero visible; an unknown key aborts the whole run, so a mistyped data row cannot
        // pass silently.
        if (key == u"figure")
            edit->setFigure(value.toInt());
        else if (key == u"round")
            edit->setRoundMode(value == u"rmRound" ? TNumberEdit::rmRound : TNumberEdit::rmUp);
        else if (key == u"comma")
            edit->setComma(true);
        else if (key == u"fixed")
            edit->setFixed(true);
        else if (key == u"limit")
            edit->setLimit(true);
        else if (key == u"max")
            edit->setMax(value.toDouble());
        else if (key == u"min")
            edit->setMin(value.toDouble());
        else if (key == u"maxint")
            edit->setMaxIntLength(value.toInt());
        else if (key == u"zero")
            edit->setZeroVisible(value != u"off");
        else if (key == u"hex")
            edit->setNumberType(TNumberEdit::ntHex);
        else if (key == u"validminus")
            edit->setValidMinus(true);
        else
            qFatal("unknown setup %s", qPrintable(key));
    }
}

// QtTest runs every private slot as a test; a slot named X_data supplies the rows that slot X is
// run once for.
class TstNumberEdit : public QObject {
    Q_OBJECT
private slots:
    void newControlShowsZero();
    void typing_data();
    void typing();
    void commaKeepsCaretBehindTypedDigit();
    void signKeys_data();
    void signKeys();
    void paste_data();
    void paste();
    void display_data();
    void display();
    void integerReadings_data();
    void integerReadings();
    void maxIntLengthCountsIntegerDigits();
    void limitSettersMoveValue();
    void composedTextGoesThroughTheFilter();
    void exitSeesFinalTextAndValue();
    void exitHandlerMayStopSilently();
};

// A new edit shows "0" right-aligned, and toggling zero visibility rewrites the text of a zero
// value at once.
void TstNumberEdit::newControlShowsZero()
{
    NumberWindow w;
    QCOMPARE(w.edit->text(), QString("0"));
    QCOMPARE(double(w.edit->value()), 0.0);
    QVERIFY(w.edit->alignment() & Qt::AlignRight);
    w.edit->setZeroVisible(false);
    QCOMPARE(w.edit->text(), QString());
    w.edit->setZeroVisible(true);
    QCOMPARE(w.edit->text(), QString("0"));

    // Text "0" set directly while zero is hidden is only reformatted to empty by a focus visit,
    // showing that leaving reapplies the display rules.
    w.edit->setZeroVisible(false);
    w.edit->setText("0");
    w.enter();
    w.leave();
    QCOMPARE(w.edit->text(), QString());
}

// Each row gives the text and value while focus is still in the edit, then again after leaving;
// the gap shows that rounding applies to the value at once while the text is only rewritten on
// leave.
void TstNumberEdit::typing_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("typedText");
    QTest::addColumn<double>("typedValue");
    QTest::addColumn<QString>("leftText");
    QTest::addColumn<double>("leftValue");

    QTest::newRow("comma groups while typing") << "comma"
                                               << ""
                                               << "1234567"
                                               << "1,234,567" << 1234567.0 << "1,234,567" << 1234567.0;
    QTest::newRow("comma keeps plus") << "comma"
                                      << ""
                                      << "+1234"
                                      << "+1,234" << 1234.0 << "+1,234" << 1234.0;
    // With no round key this row relies on the edit's default mode, which its name calls rmDown:
    // "1.239" stays as typed but reads 1.23 and is cut to "1.23" on leaving.
    QTest::newRow("rmDown cuts while typing") << "figure=2"
                                              << ""
                                              << "1.239"
                                              << "1.239" << 1.23 << "1.23" << 1.23;
    QTest::newRow("rmRound half up") << "figure=1;round=rmRound"
                                     << ""
                                     << "1.25"
                                     << "1.25" << 1.3 << "1.3" << 1.3;
    // Half rounds away from zero: -1.25 at one figure reads -1.3, and -1.99 carries into the
    // integer part as -2.0.
    QTest::newRow("rmRound negative") << "figure=1;round=rmRound"
                                      << ""
                                      << "-1.25"
                                      << "-1.25" << -1.3 << "-1.3" << -1.3;
    QTest::newRow("rmRound carry into integer") << "figure=1;round=rmRound"
                                                << ""
                                                << "-1.99"
                                                << "-1.99" << -2.0 << "-2.0" << -2.0;
    QTest::newRow("rmRound below half") << "figure=1;round=rmRound"
                                        << ""
                                        << "1.249"
                                        << "1.249" << 1.2 << "1.2" << 1.2;
    QTest::newRow("rmUp any dropped digit") << "figure=1;round=rmUp"
                                            << ""
                                            << "1.201"
                                            << "1.201" << 1.3 << "1.3" << 1.3;
    // At zero figures -0.5 rounds to -1, and under rmUp ".1" becomes 1 because any dropped digit
    // carries.
    QTest::newRow("-0 carries to -1") << "figure=0;round=rmRound"
                                      << ""
                                      << "-0.5"
                                      << "-0.5" << -1.0 << "-1" << -1.0;
    QTest::newRow("lone separator carries") << "figure=0;round=rmUp"
                                            << ""
                                            << ".1"
                                            << ".1" << 1.0 << "1" << 1.0;
    QTest::newRow("fixed pads") << "figure=2;fixed"
                                << ""
                                << "5"
                                << "5" << 5.0 << "5.00" << 5.0;
    QTest::newRow("fixed figure 0 cuts") << "figure=0;fixed"
                                         << ""
                                         << "5.7"
                                         << "5.7" << 5.0 << "5" << 5.0;
    QTest::newRow("figure 0") << "figure=0"
                              << ""
                              << "12.7"
                              << "12.7" << 12.0 << "12" << 12.0;
    QTest::newRow("limit max while typing") << "limit;max=999"
                                            << ""
                                            << "12345"
                                            << "12345" << 999.0 << "999" << 999.0;
    // Backspace empties the "7", which reads 0 while focused; the min of 5 is applied only on
    // leaving.
    QTest::newRow("empty is 0 until left") << "limit;max=999;min=5"
                                           << "7"
                                           << "\b"
                                           << "" << 0.0 << "5" << 5.0;
    QTest::newRow("second separator refused") << ""
                                              << ""
                                              << "1.2.3"
                                              << "1.23" << 1.23 << "1.23" << 1.23;
    QTest::newRow("separator alone reads 0") << ""
                                             << ""
                                             << "."
                                             << "." << 0.0 << "0" << 0.0;
    QTest::newRow("letters refused") << ""
                                     << ""
                                     << "1a2b"
                                     << "12" << 12.0 << "12" << 12.0;
    // Only 18 of the 21 nines are accepted; 999999999999999999 is not a representable double and
    // rounds to exactly 1e18 (doubles near there are 128 apart), so the value is 1e18 and leaving
    // prints "1000000000000000000".
    QTest::newRow("64-bit integer part") << ""
                                         << ""
                                         << "999999999999999999999"
                                         << "999999999999999999" << 999999999999999999.0 << "1000000000000000000"
                                         << 1e18;
    // Hex digits are accepted in either case; on leaving the text is upper-cased and zero-padded
    // to figure=4 digits, so "fF" becomes "00FF" with value 255.
    QTest::newRow("hex digits") << "hex;figure=4"
                                << ""
                                << "fF"
                                << "fF" << 255.0 << "00FF" << 255.0;
    // A ninth hex digit is refused, capping input at 32 bits; without validminus the minus key is
    // refused too.
    QTest::newRow("hex beyond 8 digits refused")
        << "hex"
        << ""
        << "123456789"
        << "12345678" << double(0x12345678) << "12345678" << double(0x12345678);
    QTest::newRow("hex minus refused") << "hex"
                                       << ""
                                       << "-1"
                                       << "1" << 1.0 << "1" << 1.0;
}

// end(false) moves the caret to the end without selecting, so the keys append to the initial text
// instead of replacing it; QTEST compares with the column of that name in the current row.
void TstNumberEdit::typing()
{
    QFETCH(QString, setup);
    QFETCH(QString, initial);
    QFETCH(QString, keys);
    NumberWindow w;
    configure(w.edit, setup);
    w.edit->setText(initial);
    w.enter();
    w.edit->end(false);
    QTest::keyClicks(w.edit, keys);
    QTEST(w.edit->text(), "typedText");
    QTEST(double(w.edit->value()), "typedValue");
    w.leave();
    QTEST(w.edit->text(), "leftText");
    QTEST(double(w.edit->value()), "leftValue");
}

// Grouping inserts a separator ahead of the caret, growing "1234" to five characters; the caret
// must land at 5, behind the typed digit, or the next key would go in the wrong place.
void TstNumberEdit::commaKeepsCaretBehindTypedDigit()
{
    NumberWindow w;
    w.edit->setComma(true);
    w.edit->clear();
    w.enter();
    QTest::keyClicks(w.edit, "123");
    QCOMPARE(w.edit->cursorPosition(), 3);
    QTest::keyClicks(w.edit, "4");
    QCOMPARE(w.edit->text(), QString("1,234"));
    QCOMPARE(w.edit->cursorPosition(), 5);
}

// Sign keys toggle: a second "+" removes the plus, "-" replaces a plus, and a second "-" removes
// the minus. With everything selected, "-" replaces the selection with a lone "-" that reads 0.
void TstNumberEdit::signKeys_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<double>("initial");
    QTest::addColumn<bool>("selectAll");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<double>("value");

    QTest::newRow("plus") << "" << 12.0 << false << "+"
                          << "+12" << 12.0;
    QTest::newRow("plus twice") << "" << 12.0 << false << "++"
                                << "12" << 12.0;
    QTest::newRow("minus on plus") << "" << 12.0 << false << "+-"
                                   << "-12" << -12.0;
    QTest::newRow("minus twice") << "" << 12.0 << false << "--"
                                 << "12" << 12.0;
    QTest::newRow("plus survives regrouping") << "comma" << 1234.0 << false << "+"
                                              << "+1,234" << 1234.0;
    QTest::newRow("minus on whole selection") << "" << 123.0 << true << "-"
                                              << "-" << 0.0;
    // In hex with validminus, "+" on "-FF" drops the minus and leaves FF, 255; over a full
    // selection it leaves empty text.
    QTest::newRow("hex plus drops minus") << "hex;validminus" << -255.0 << false << "+"
                                          << "FF" << 255.0;
    QTest::newRow("hex plus on whole selection") << "hex;validminus" << -255.0 << true << "+"
                                                 << "" << 0.0;
}

// The value is set before entering, so the keys act on the edit's own formatting of it, e.g.
// "1,234" under comma.
void TstNumberEdit::signKeys()
{
    QFETCH(QString, setup);
    QFETCH(double, initial);
    QFETCH(bool, selectAll);
    QFETCH(QString, keys);
    NumberWindow w;
    configure(w.edit, setup);
    w.edit->setValue(initial);
    w.enter();
    if (selectAll)
        w.edit->selectAll();
    else
        w.edit->end(false);
    QTest::keyClicks(w.edit, keys);
    QTEST(w.edit->text(), "expected");
    QTEST(double(w.edit->value()), "value");
}

// caret is where the paste goes. Characters the edit would refuse when typed are dropped from the
// clipboard text one by one: commas (grouping is off), letters, a sign anywhere but position 0, a
// second separator. Where the text already starts with a sign, nothing may go before it.
void TstNumberEdit::paste_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("clip");
    QTest::addColumn<QString>("expected");

    QTest::newRow("foreign characters dropped") << ""
                                                << "" << 0 << "1,234.5abc"
                                                << "1234.5";
    QTest::newRow("sign at the start") << ""
                                       << "12" << 0 << "-5"
                                       << "-512";
    QTest::newRow("nothing in front of a sign") << ""
                                                << "-12" << 0 << "5"
                                                << "-12";
    QTest::newRow("sign only at the start") << ""
                                            << "12" << 2 << "-5"
                                            << "125";
    QTest::newRow("second separator dropped") << ""
                                              << "1.5" << 3 << "2.7"
                                              << "1.527";
    QTest::newRow("hex takes hex digits only") << "hex"
                                               << "" << 0 << "-f.f"
                                               << "ff";
}

// The paste goes through QKeySequence::Paste on the widget, so it takes the same path as a user's
// shortcut rather than calling paste() directly.
void TstNumberEdit::paste()
{
    QFETCH(QString, setup);
    QFETCH(QString, initial);
    QFETCH(int, caret);
    QFETCH(QString, clip);
    NumberWindow w;
    configure(w.edit, setup);
    w.edit->setText(initial);
    w.enter();
    w.edit->setCursorPosition(caret);
    QGuiApplication::clipboard()->setText(clip);
    QTest::keySequence(w.edit, QKeySequence::Paste);
    QTEST(w.edit->text(), "expected");
}

// expected is the shown text; asText is the plain form without grouping or padding, which uses
// exponent notation for very small and very large values while the shown text writes them out in
// full.
void TstNumberEdit::display_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("asText");

    QTest::newRow("small exponent expanded") << "" << 1.5e-10 << "0.00000000015"
                                             << "1.5E-10";
    QTest::newRow("large exponent expanded") << "" << 1.5e17 << "150000000000000000"
                                             << "1.5E17";
    // 0.1 + 0.2 is 0.30000000000000004 as a double; with 15 significant digits it shows as "0.3".
    QTest::newRow("15 significant digits") << "" << 0.1 + 0.2 << "0.3"
                                           << "0.3";
    // The 0.05 row expects 0.1, matching rounding half up on the decimal digits "0.05".
    QTest::newRow("rounds the decimal text") << "figure=1;round=rmRound" << 0.05 << "0.1"
                                             << "0.1";
    QTest::newRow("grouped and fixed") << "comma;figure=2;fixed" << 1234.5 << "1,234.50"
                                       << "1234.5";
    QTest::newRow("grouping keeps -0") << "comma" << -0.5 << "-0.5"
                                       << "-0.5";
    QTest::newRow("zero hidden") << "zero=off" << 0.0 << ""
                                 << "0";
    QTest::newRow("limit clamps") << "limit;max=10" << 20.0 << "10"
                                  << "10";
    QTest::newRow("hex padded") << "hex;figure=4" << 255.0 << "00FF"
                                << "FF";
    // Without validminus a negative hex value shows as 32-bit two's complement, so -1 is
    // "FFFFFFFF"; with it, -255 is "-FF".
    QTest::newRow("hex two's complement") << "hex" << -1.0 << "FFFFFFFF"
                                          << "FFFFFFFF";
    QTest::newRow("hex with minus") << "hex;validminus" << -255.0 << "-FF"
                                    << "-FF";
}

// before is taken after configure, so the final check demands that changed fires exactly when
// setValue alters the visible text; for "zero hidden" the text stays empty and no signal is
// allowed.
void TstNumberEdit::display()
{
    QFETCH(QString, setup);
    QFETCH(double, value);
    NumberWindow w;
    configure(w.edit, setup);
    const QString before = w.edit->text();
    QSignalSpy changed(w.edit, &TNumberEdit::changed);
    w.edit->setValue(value);
    QTEST(w.edit->text(), "expected");
    QTEST(w.edit->asText(), "asText");
    QCOMPARE(changed.count() > 0, w.edit->text() != before);
}

// 3000000000 exceeds the 32-bit maximum, so asInteger clamps it to 2147483647 while asInt64 keeps
// it. Under rmRound, 2.5 gives 3 and -2.5 gives -3.
void TstNumberEdit::integerReadings_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("roundMode");
    QTest::addColumn<qint64>("int64");
    QTest::addColumn<int>("integer");

    QTest::newRow("clamped to 32 bits") << 3000000000.0 << int(TNumberEdit::rmDown) << qint64(3000000000) << 2147483647;
    QTest::newRow("rmDown") << 2.5 << int(TNumberEdit::rmDown) << qint64(2) << 2;
    QTest::newRow("rmRound") << 2.5 << int(TNumberEdit::rmRound) << qint64(3) << 3;
    QTest::newRow("rmRound negative") << -2.5 << int(TNumberEdit::rmRound) << qint64(-3) << -3;
    QTest::newRow("rmUp") << 2.1 << int(TNumberEdit::rmUp) << qint64(3) << 3;
}

// The mode is carried through the table as int and cast back to TRoundMode.
void TstNumberEdit::integerReadings()
{
    QFETCH(double, value);
    QFETCH(int, roundMode);
    NumberWindow w;
    w.edit->setRoundMode(TNumberEdit::TRoundMode(roundMode));
    w.edit->setValue(value);
    QTEST(w.edit->asInt64(), "int64");
    QTEST(w.edit->asInteger(), "integer");
}

// The limit counts integer digits only: the fourth digit is refused, yet ".45" still goes in and
// "x" is dropped.
void TstNumberEdit::maxIntLengthCountsIntegerDigits()
{
    NumberWindow w;
    w.edit->setMaxIntLength(3);
    w.edit->clear();
    w.enter();
    QTest::keyClicks(w.edit, "1234");
    QCOMPARE(w.edit->text(), QString("123"));
    QTest::keyClicks(w.edit, ".45x");
    QCOMPARE(w.edit->text(), QString("123.45"));
    // Inserting at position 1 would make four integer digits and is refused; replacing the
    // selected "12" with "9" leaves two, so it is allowed.
    w.edit->setCursorPosition(1);
    QTest::keyClicks(w.edit, "9");
    QCOMPARE(w.edit->text(), QString("123.45")); // integer part full
    w.edit->setSelection(0, 2);
    QTest::keyClicks(w.edit, "9");
    QCOMPARE(w.edit->text(), QString("93.45")); // replacing digits is allowed
}

// Once limit is on, each bound setter re-clamps the value: setMax(10) pulls 50 down to 10 and
// rewrites the text.
void TstNumberEdit::limitSettersMoveValue()
{
    NumberWindow w;
    w.edit->setValue(50);
    w.edit->setMax(100);
    w.edit->setLimit(true);
    QCOMPARE(double(w.edit->value()), 50.0);
    w.edit->setMax(10);
    QCOMPARE(double(w.edit->value()), 10.0);
    QCOMPARE(w.edit->text(), QString("10"));
    w.edit->setMin(20); // Max follows Min up, the value follows Min
    QCOMPARE(double(w.edit->max()), 20.0);
    QCOMPARE(double(w.edit->value()), 20.0);

    // A value below Min that no bound holds stays where it is when Max moves.
    w.edit->setLimitOptions(TNumberEdit::loMax);
    // Under loMax only the max bound is held, so 5 stays below the min of 20, and raising max to
    // 30 does not touch it.
    w.edit->setValue(5);
    w.edit->setMax(30);
    QCOMPARE(double(w.edit->value()), 5.0);
}

void TstNumberEdit::composedTextGoesThroughTheFilter()
{
    NumberWindow w;
    w.edit->clear();
    w.enter();
    // Full-width digits (an input method left on) arrive as digits; kana are dropped.
    QInputMethodEvent event;
    event.setCommitString(QStringLiteral("１２あ3．"));
    QApplication::sendEvent(w.edit, &event);
    QCOMPARE(w.edit->text(), QString("123."));
    QCOMPARE(double(w.edit->value()), 123.0);
    QInputMethodEvent more;
    more.setCommitString(QStringLiteral("４５"));
    QApplication::sendEvent(w.edit, &more);
    QCOMPARE(w.edit->text(), QString("123.45"));
}

// The handler reads the edit during exited, so this checks that cutting to two figures and
// grouping happen before the signal: 1234.567 is seen as "1,234.56", 1234.56, modified.
void TstNumberEdit::exitSeesFinalTextAndValue()
{
    NumberWindow w;
    w.edit->setFigure(2);
    w.edit->setComma(true);
    w.edit->clear();
    QString seenText;
    double seenValue = -1;
    bool seenModified = false;
    connect(w.edit, &TNumberEdit::exited, w.edit, [&] {
        seenText = w.edit->text();
        seenValue = double(w.edit->value());
        seenModified = w.edit->isModified();
    });
    w.enter();
    QTest::keyClicks(w.edit, "1234.567");
    w.leave();
    QCOMPARE(seenText, QString("1,234.56"));
    QCOMPARE(seenValue, 1234.56);
    QVERIFY(seenModified);

    // A focus visit with no typing leaves isModified false, so the flag does not carry over from
    // the previous visit.
    w.enter();
    w.leave();
    QVERIFY(!w.edit->isModified()); // nothing typed this time
}

void TstNumberEdit::exitHandlerMayStopSilently()
{
    NumberWindow w;
    // The handler throws SilentAbort; the following comparisons can only run if the throw does not
    // escape leave(), and they require focus to have moved on anyway, with "5" left as typed.
    connect(w.edit, &TNumberEdit::exited, w.edit, [] { throw SilentAbort(); });
    w.enter();
    QTest::keyClicks(w.edit, "5");
    w.leave();
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.other));
    QCOMPARE(w.edit->text(), QString("5"));
}

// Creates the application object the widgets need and runs every slot of TstNumberEdit.
QTEST_MAIN(TstNumberEdit)
#include "tst_numberedit.moc"
