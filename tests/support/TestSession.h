#pragma once

#include "ui/RankCheck.h"
#include "ui/WindowOpeners.h"

#include <QTemporaryDir>

#include <memory>

class TdmMAIN;
class TestDatabase;

// The state the program under test keeps between its start and its exit, put back as at
// start in one place before every test function: the session as at start (nobody logged
// in, no admissions table known, no data source), a new data module with
// its connection closed, the window openers as the test program's start left them (before
// its first test function), no URL opener, and a settings folder of its own
// (XDG_CONFIG_HOME).
class TestSession {
public:
    TestSession();
    ~TestSession();
    TestSession(const TestSession &) = delete;
    TestSession &operator=(const TestSession &) = delete;

    void reset();
    // db back to its base (TestDatabase::reset()), then reset(), and the settings folder,
    // the data source and the data module's connection as the program start and the login
    // leave them, on db, logged in as userID of rank (its role made by
    // TestDatabase::ensureUser; no row of the user master is written). The connection of the
    // previous start on db as the same user is kept while it is still that one, open and idle:
    // opening one takes longer than most test functions.
    void start(TestDatabase &db, const QString &userID = QStringLiteral("admin"),
               TUserRank rank = TUserRank::Administrator);
    // The program's connection logged in anew as userID of rank, as a login from the main
    // window does; the rows stay as they are.
    void logInAs(TestDatabase &db, const QString &userID, TUserRank rank);
    // The data module gone and its connection closed, as at the program's exit.
    void end();

private:
    std::unique_ptr<TdmMAIN> takeIdleConnection(const TestDatabase &db, const QString &userID);

    QTemporaryDir m_home;
    int m_started = 0;
    TWindowOpeners m_openers;
    std::unique_ptr<TdmMAIN> m_dm;
    QString m_openedOn; // the database of the connection start() opened
    QString m_openedAs; // and the user it logged in as
    quint64 m_openedSession = 0; // that connection's DbConnection::session()
};
