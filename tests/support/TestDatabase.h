#pragma once

#include "DbConnection.h"

#include <QString>

// A fresh database on the test cluster for one test, dropped again afterwards. The
// cluster is reached through the data source that scripts/test.sh registers
// (KOVO_TEST_DSN, password in KOVO_TEST_PASSWORD).
//
// The schema comes from the setup tool's own code, so tests run against the real one:
//     TestDatabase db(TestDatabase::Content::Tables); // schema "OVO2", ten empty tables
//     TestDatabase db(TestDatabase::Content::Setup);  // a full run of the setup tool
// Setup adds the initial administrator "admin" (rank 2; its password is
// SetupSettings::initialPassword(), stored as a hash), the 45 restraint items (M_ITEM) and
// the 72 excluded fee codes (M_JSANTEIRD). A failing build throws DbError.
class TestDatabase {
public:
    enum class Content { Empty, Tables, Setup };

    explicit TestDatabase(Content content = Content::Empty);
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    DbConnection &connection() { return m_connection; }
    QString name() const { return m_name; }

    static QString dataSource();
    static QString password();
    // Runs one statement outside any test database (CREATE/DROP DATABASE and the like).
    static void execOnServer(const QString &sql);
    // Writes a libpq password file for the test cluster into folder and points PGPASSFILE
    // of this process at it, so that a connection without a password of its own (the data
    // source supplies it) reaches the cluster. Returns the file's path.
    static QString writePasswordFile(const QString &folder);

    // The rows of the ten tables of "OVO2", one line per table (name, row count and a digest
    // of every row), to show that a failed operation changed nothing.
    static QStringList contentOfOVO2(DbConnection &connection);

private:
    void build(Content content);
    void drop();

    QString m_name;
    DbConnection m_connection;
};
