#pragma once

#include "DbConnection.h"

#include <QString>

// A fresh, empty database on the test cluster for one test, dropped again afterwards.
// The cluster is reached through the data source that scripts/test.sh registers
// (KOVO_TEST_DSN, password in KOVO_TEST_PASSWORD).
class TestDatabase {
public:
    TestDatabase();
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    DbConnection &connection() { return m_connection; }
    QString name() const { return m_name; }

    static QString dataSource();
    static QString password();
    // Runs one statement outside any test database (CREATE/DROP DATABASE and the like).
    static void execOnServer(const QString &sql);

private:
    QString m_name;
    DbConnection m_connection;
};
