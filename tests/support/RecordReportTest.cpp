/*
 * Fixture steps for the record report window tests: init makes a fresh preview capture after the
 * base setup, and cleanup releases it before the base teardown and then ends the test session.
 * print and presetsOnOpening drive a window through its dialogs and its modal hook.
 */
#include "tests/support/RecordReportTest.h"

#include "components/controls/NumberEdit.h"
#include "components/controls/WakuLabel.h"
#include "tests/support/WindowTest.h"

#include <QDateEdit>
#include <QPushButton>

RecordReportTest::RecordReportTest(void (*fillOpeners)()) : WindowTestBase(TestDatabase::Content::Tables, fillOpeners)
{ }

void RecordReportTest::init()
{
    WindowTestBase::init();
    m_capture = std::make_unique<PreviewCapture>();
}

void RecordReportTest::cleanup()
{
    m_capture.reset();
    WindowTestBase::cleanup();
    testSession().end();
}

void RecordReportTest::setPeriod(QWidget &frm, const QDate &from, const QDate &to)
{
    if (from.isValid())
        child<QDateEdit>(&frm, "dtpFr")->setDate(from);
    if (to.isValid())
        child<QDateEdit>(&frm, "dtpTo")->setDate(to);
}

QStringList RecordReportTest::print(QWidget &frm, bool answer)
{
    // Counting the dialogs shown before the click means only the texts from that position onward
    // are returned, so earlier messages of the test are left out.
    const qsizetype before = dialogs().shown().size();
    dialogs().answer(answer);
    child<QPushButton>(&frm, "bbtnExec")->click();
    return dialogs().texts().mid(before);
}

RecordReportTest::Presets RecordReportTest::presetsOnOpening(const std::function<void()> &open)
{
    Presets shown;
    // Registered before open is called, so it is in place when the window goes modal; if no window
    // does, shown keeps its defaults with opened false.
    whenModal([&](QWidget *w) {
        shown.opened = true;
        shown.id = child<TNumberEdit>(w, "nedtID")->text();
        shown.name = child<TWakuLabel>(w, "lblKNJNM")->text();
        shown.from = child<QDateEdit>(w, "dtpFr")->date();
        shown.to = child<QDateEdit>(w, "dtpTo")->date();
        shown.focusOnFrom = w->focusWidget() == child<QDateEdit>(w, "dtpFr");
        shown.caption = w->windowTitle();
        w->close();
    });
    open();
    return shown;
}
