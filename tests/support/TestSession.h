#pragma once

#include "WindowOpeners.h"

#include <QTemporaryDir>

#include <memory>

class TdmMAIN;
class TestDatabase;

// The state the program under test keeps between its start and its exit, put back as at
// start in one place before every test function: the session as at start (nobody logged
// in, no admissions table known, no data source, no shared query), a new data module with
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
    // leave them, on db.
    void start(TestDatabase &db);
    // The data module gone and its connection closed, as at the program's exit.
    void end();

private:
    QTemporaryDir m_home;
    int m_started = 0;
    TWindowOpeners m_openers;
    std::unique_ptr<TdmMAIN> m_dm;
};
