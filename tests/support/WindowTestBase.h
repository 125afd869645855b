#pragma once

#include "platform/widgets/Dialogs.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestSession.h"

#include <QObject>

#include <memory>

// The base of a test program that runs the application's windows and stores on a database
// of its own, as the program does:
//   initTestCase()    the application title and, for a program that links the shell, the
//                     window openers as the program's start sets them; the database;
//   init()            the program's session started on the database (its rows back at their
//                     base) and a dialog script of the test function's own;
//   cleanup()         the dialog script ended;
//   cleanupTestCase() the session and the database ended.
// A test program that needs more declares the same slot and calls the base's first, e.g.
// initTestCase() adds the program's shared rows and then database().keepRowsAsBase().
class WindowTestBase : public QObject {
    Q_OBJECT
protected:
    // fillOpeners: the shell's FillWindowOpeners, for a program whose windows open the
    // windows of other subsystems; none leaves every opener empty.
    explicit WindowTestBase(TestDatabase::Content content = TestDatabase::Content::Tables,
                            void (*fillOpeners)() = nullptr);

    TestDatabase &database() { return *m_db; }
    // The test's own connection to the database, for its rows and checks.
    DbConnection &fixture() { return m_db->connection(); }
    // The program's connection, opened by init().
    DbConnection &db();
    // The dialog script of the running test function.
    Dialogs::Script &dialogs() { return *m_dialogs; }
    TestSession &testSession() { return m_session; }
    // The program logged in as userID of rank instead of "admin" (TestSession::logInAs).
    void logInAs(const QString &userID, TUserRank rank) { m_session.logInAs(*m_db, userID, rank); }

protected slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

private:
    TestDatabase::Content m_content;
    void (*m_fillOpeners)();
    std::unique_ptr<TestDatabase> m_db;
    TestSession m_session;
    std::unique_ptr<Dialogs::Script> m_dialogs;
};
