// Linked into every test program: a message box that no dialog script answers fails the running
// test at once and names its text, instead of waiting for a click that never comes until the
// test's time runs out. The box is answered No (or OK), the choice that writes nothing.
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
