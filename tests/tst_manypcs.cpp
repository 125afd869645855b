#include "tests/WardLoad.h"

// Several PCs on one database at once, each a thread with its own connection writing
// through the program's own write routines, for a while; afterwards the data must keep
// its rules and every acknowledged write must be there.
//
// KOVO_LOAD_PCS (default 4) and KOVO_LOAD_SECONDS (default 3) set the number of PCs and
// the seconds they write; for a long run, e.g.
//     KOVO_LOAD_PCS=16 KOVO_LOAD_SECONDS=60 scripts/test.sh -R tst_manypcs

using namespace wardload;

class TstManyPcs : public QObject {
    Q_OBJECT
private slots:
    void writesKeepTheRules();
};

void TstManyPcs::writesKeepTheRules()
{
    const int pcs = setting("KOVO_LOAD_PCS", 4);
    const int seconds = setting("KOVO_LOAD_SECONDS", 3);
    TestDatabase db(TestDatabase::Content::Tables);
    DbConnection &c = db.connection();

    Acknowledged ack;
    std::atomic_bool stop = false;
    // Every PC as one administrator: the rules under test are the shared rows', not the ranks'.
    db.ensureUser(QStringLiteral("admin"), TUserRank::Administrator);
    const Pc::Login login{TestDatabase::dataSource(), TestDatabase::userPassword(),
                          db.loginRole(QStringLiteral("admin")), db.name()};
    std::vector<std::unique_ptr<Pc>> threads;
    for (int n = 1; n <= pcs; ++n)
        threads.push_back(std::make_unique<Pc>(n, login, ack, stop));
    for (auto &t : threads)
        t->start();
    QThread::sleep(seconds);
    stop = true;
    for (auto &t : threads)
        t->wait();
    qInfo("%d PCs, %d s: %d writes, %d refused", pcs, seconds, ack.writes, ack.refusals);

    QVERIFY2(ack.failures.isEmpty(), qPrintable(ack.failures.mid(0, 10).join(u'\n')));
    QVERIFY(ack.writes > 0);
    checkRules(c);
    if (QTest::currentTestFailed())
        return;
    checkAcknowledged(c, ack);
}

QTEST_GUILESS_MAIN(TstManyPcs)
#include "tst_manypcs.moc"
