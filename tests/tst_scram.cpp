#include "platform/core/DbError.h"
#include "platform/core/ScramVerifier.h"
#include "tests/support/TestDatabase.h"

#include <QRegularExpression>
#include <QtTest>

#include <memory>

// SCRAM-SHA-256 verifiers made on the client, checked against the real server: the keys it
// derives from the same password and salt, and logins through the data source as roles whose
// password is a verifier.
class TstScram : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void knownAnswer();
    void formatAndSalt();
    void preparation_data();
    void preparation();
    void sameKeysAsTheServer_data();
    void sameKeysAsTheServer();
    void logsInWithTheVerifier_data();
    void logsInWithTheVerifier();
    void wrongPasswordFails();

private:
    // A login role of this run (roles belong to the whole cluster, which other test programs
    // share), dropped again at the end.
    QString newRole();
    QString stored(const QString &role);

    std::unique_ptr<TestDatabase> m_db;
    QStringList m_roles;
};

namespace {

// The password as an SQL literal, for the server's own verifier from clear text.
QString literal(QString text)
{
    return u'\'' + text.replace(u'\'', QStringLiteral("''")) + u'\'';
}

// A table of passwords, with another form that must log in as well where preparation folds
// one into the other, and the bytes the keys are derived from.
void addPasswords()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("sameAs"); // another typed form of the same password
    QTest::addColumn<QByteArray>("prepared");
    const auto row = [](const char *name, const QString &password, const QString &sameAs, const QString &prepared) {
        QTest::newRow(name) << password << sameAs << prepared.toUtf8();
    };
    row("ascii", QStringLiteral("Kovo2024pass"), QString(), QStringLiteral("Kovo2024pass"));
    const QString symbols = QStringLiteral(" a b'c\"d$e:f}g;h{i\\j%k ");
    row("ascii symbols", symbols, QString(), symbols);
    // ASCII text is taken as it is, even a control character that preparation would refuse.
    row("ascii tab", QStringLiteral("a\tb"), QString(), QStringLiteral("a\tb"));
    row("japanese", QStringLiteral("看護師の合言葉です"), QString(), QStringLiteral("看護師の合言葉です"));
    row("full-width", QStringLiteral("ＡＢＣ１２３ｘｙｚ"), QStringLiteral("ABC123xyz"), QStringLiteral("ABC123xyz"));
    row("compatibility characters", QStringLiteral("か\u3099①㈱\uF951"), QStringLiteral("が1(株)\u964B"),
        QStringLiteral("が1(株)\u964B"));
    row("half-width katakana", QStringLiteral("ｶﾝｺﾞｼ"), QStringLiteral("カンゴシ"), QStringLiteral("カンゴシ"));
    row("ideographic space", QStringLiteral("かんご\u3000２０２４"), QStringLiteral("かんご 2024"),
        QStringLiteral("かんご 2024"));
    row("no-break space", QStringLiteral("看護\u00A0ward"), QStringLiteral("看護 ward"), QStringLiteral("看護 ward"));
    row("soft hyphen", QStringLiteral("pass\u00ADword"), QStringLiteral("password"), QStringLiteral("password"));
    // U+200B is both a space and a character "commonly mapped to nothing": it counts as a space.
    row("zero-width space", QStringLiteral("ｱ\u200Bｲ"), QStringLiteral("ア イ"), QStringLiteral("ア イ"));
    row("right-to-left only", QStringLiteral("\u05D0\uFB21\u05D1"), QStringLiteral("\u05D0\u05D0\u05D1"),
        QStringLiteral("\u05D0\u05D0\u05D1"));
    // The direction of each character is checked before normalising, with Unicode 3.2's data.
    row("right-to-left around a sign that normalises to letters", QStringLiteral("\u05D0\u2100\u05D0"),
        QStringLiteral("\u05D0a/c\u05D0"), QStringLiteral("\u05D0a/c\u05D0"));
    row("right-to-left around Braille", QStringLiteral("\u05D0\u2800\u00AD\u05D0"),
        QStringLiteral("\u05D0\u2800\u05D0"), QStringLiteral("\u05D0\u2800\u05D0"));
    // Refused by preparation: the keys come from the text as typed.
    row("control character", QStringLiteral("ｶﾝｺﾞ\u0007"), QString(), QStringLiteral("ｶﾝｺﾞ\u0007"));
    row("private use", QStringLiteral("ｶﾝｺﾞ\uE000"), QString(), QStringLiteral("ｶﾝｺﾞ\uE000"));
    row("left-to-right mark", QStringLiteral("ｶﾝｺﾞ\u200E"), QString(), QStringLiteral("ｶﾝｺﾞ\u200E"));
    row("only mapped to nothing", QStringLiteral("\u00AD\uFE0F"), QString(), QStringLiteral("\u00AD\uFE0F"));
    row("right-to-left and left-to-right", QStringLiteral("ａ\u05D0"), QString(), QStringLiteral("ａ\u05D0"));
    row("right-to-left not at the end", QStringLiteral("\u05D0\uFB21１"), QString(), QStringLiteral("\u05D0\uFB21１"));
    row("unassigned in Unicode 3.2", QStringLiteral("ｶﾝｺﾞ\U0001F600"), QString(), QStringLiteral("ｶﾝｺﾞ\U0001F600"));
    row("era sign of Reiwa, new since Unicode 3.2", QStringLiteral("ｶﾝｺﾞ\u32FF"), QString(),
        QStringLiteral("ｶﾝｺﾞ\u32FF"));
    row("deprecated tone mark", QStringLiteral("ｶﾝｺﾞe\u0340"), QString(), QStringLiteral("ｶﾝｺﾞe\u0340"));
    row("right-to-left, then a left-to-right vowel of Unicode 3.2", QStringLiteral("\u05D0\u17B4\u00AD\u05D0"),
        QString(), QStringLiteral("\u05D0\u17B4\u00AD\u05D0"));
    row("right-to-left, then an ideographic space", QStringLiteral("\u05D0\u3000"), QString(),
        QStringLiteral("\u05D0\u3000"));
}

} // namespace

void TstScram::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
}

void TstScram::cleanupTestCase()
{
    for (const QString &role : std::as_const(m_roles))
        m_db->execAsSuperuser({QStringLiteral("REVOKE CONNECT ON DATABASE %1 FROM %2").arg(m_db->name(), role),
                               QStringLiteral("DROP ROLE %1").arg(role)});
    m_db.reset();
}

QString TstScram::newRole()
{
    m_roles << QStringLiteral("kovo_scram_%1_%2").arg(QCoreApplication::applicationPid()).arg(m_roles.size());
    return m_roles.last();
}

QString TstScram::stored(const QString &role)
{
    DbConnection admin;
    TestDatabase::openAsSuperuser(admin, m_db->name());
    return scalar(admin, QStringLiteral("SELECT rolpassword AS V FROM pg_authid WHERE rolname = '%1'").arg(role));
}

// The keys of the example exchange of RFC 7677 (password "pencil"): its ClientProof
// "dHzbZapWIk4jUhN+Ute9ytag9zjfMHgsqmmiz7AndVQ=" and ServerSignature
// "6rriTRBi23WpRR/wtup+mMhUZUn/dB5nLTJRsjl95G4=" follow from them.
void TstScram::knownAnswer()
{
    QCOMPARE(ScramVerifier::make(QStringLiteral("pencil"), QByteArray::fromBase64("W22ZaJ0SNY7soEsUEjb6gQ=="), 4096),
             QStringLiteral("SCRAM-SHA-256$4096:W22ZaJ0SNY7soEsUEjb6gQ==$WG5d8oPm3OtcPnkdi4Uo7BkeZkBFzpcXkuLmtbsT4qY=:"
                            "wfPLwcE6nTWhTAmQ7tl2KeoiWGPlZqQxSrmfPwDl2dU="));
}

void TstScram::formatAndSalt()
{
    const QRegularExpression stored(
        QStringLiteral("^SCRAM-SHA-256\\$4096:[A-Za-z0-9+/]{22}==\\$[A-Za-z0-9+/]{43}=:[A-Za-z0-9+/]{43}=$"));
    const QString first = ScramVerifier::make(QStringLiteral("看護"));
    const QString second = ScramVerifier::make(QStringLiteral("看護"));
    QVERIFY2(stored.match(first).hasMatch(), qPrintable(first));
    QVERIFY(stored.match(second).hasMatch());
    QVERIFY(first.section(u'$', 1, 1) != second.section(u'$', 1, 1)); // a fresh salt each time

    const QByteArray salt = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
    const QString fixed = ScramVerifier::make(QStringLiteral("看護"), salt, 4096);
    QCOMPARE(ScramVerifier::make(QStringLiteral("看護"), salt, 4096), fixed);
    QVERIFY(stored.match(fixed).hasMatch());
    QVERIFY(fixed.startsWith(QStringLiteral("SCRAM-SHA-256$4096:AAECAwQFBgcICQoLDA0ODw==$")));
    QVERIFY(ScramVerifier::make(QStringLiteral("看護"), salt, 4097) != fixed);

    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ScramVerifier::make(QStringLiteral("a"), QByteArray(), 4096));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ScramVerifier::make(QStringLiteral("a"), salt, 0));
}

void TstScram::preparation_data()
{
    addPasswords();
}

void TstScram::preparation()
{
    QFETCH(QString, password);
    QFETCH(QString, sameAs);
    QFETCH(QByteArray, prepared);
    QCOMPARE(ScramVerifier::preparedPassword(password), prepared);
    if (!sameAs.isEmpty())
        QCOMPARE(ScramVerifier::preparedPassword(sameAs), prepared);
}

void TstScram::sameKeysAsTheServer_data()
{
    addPasswords();
}

// The server makes a verifier from the clear text the way it checks a login; ours from the
// same password with its salt must be the same text.
void TstScram::sameKeysAsTheServer()
{
    QFETCH(QString, password);
    const QString role = newRole();
    m_db->execAsSuperuser({QStringLiteral("SET password_encryption = 'scram-sha-256'"),
                           QStringLiteral("CREATE ROLE %1 PASSWORD %2").arg(role, literal(password))});
    const QString server = stored(role);
    const QRegularExpressionMatch parts =
        QRegularExpression(QStringLiteral("^SCRAM-SHA-256\\$(\\d+):([^$]+)\\$")).match(server);
    QVERIFY2(parts.hasMatch(), qPrintable(server));
    QCOMPARE(
        ScramVerifier::make(password, QByteArray::fromBase64(parts.captured(2).toLatin1()), parts.captured(1).toInt()),
        server);
}

void TstScram::logsInWithTheVerifier_data()
{
    addPasswords();
}

void TstScram::logsInWithTheVerifier()
{
    QFETCH(QString, password);
    QFETCH(QString, sameAs);
    const QString role = newRole();
    const QString verifier = ScramVerifier::make(password);
    m_db->execAsSuperuser({QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(role, verifier),
                           QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(m_db->name(), role)});
    QCOMPARE(stored(role), verifier);

    for (const QString &typed : {password, sameAs}) {
        if (typed.isEmpty())
            continue;
        DbConnection c;
        c.open(TestDatabase::dataSource(), typed, role, m_db->name());
        QCOMPARE(scalar(c, QStringLiteral("SELECT session_user AS V")), role);
    }
}

void TstScram::wrongPasswordFails()
{
    const QString role = newRole();
    m_db->execAsSuperuser(
        {QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(role, ScramVerifier::make(QStringLiteral("看護2024"))),
         QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(m_db->name(), role)});
    for (const QString &wrong : {QStringLiteral("看護2025"), QStringLiteral("看護"), QStringLiteral("看護2024x")}) {
        DbConnection c;
        QVERIFY_THROWS_EXCEPTION(DbError, c.open(TestDatabase::dataSource(), wrong, role, m_db->name()));
        QVERIFY(!c.isOpen());
    }
    DbConnection c;
    c.open(TestDatabase::dataSource(), QStringLiteral("看護2024"), role, m_db->name());
    QVERIFY(c.isOpen());
}

QTEST_GUILESS_MAIN(TstScram)
#include "tst_scram.moc"
