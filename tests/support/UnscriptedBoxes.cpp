// Linked into every test program: a message box that the running test did not expect fails
// it and names the box's text: a box that no dialog script answers (at once, instead of
// waiting for a click that never comes until the test's time runs out), a question that no
// answer was queued for, a box that the test never looked at.
#include "platform/widgets/Dialogs.h"

#include <QtTest>

namespace {

void failUnexpected(const QString &what)
{
    QTest::qFail(qPrintable(what), __FILE__, __LINE__);
}

const struct InstallHandler {
    InstallHandler() { Dialogs::setUnexpectedHandler(failUnexpected); }
} installHandler;

} // namespace
