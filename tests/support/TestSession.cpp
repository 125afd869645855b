#include "tests/support/TestSession.h"

#include "platform/widgets/Shell.h"
#include "session/CommonU.h"
#include "session/Session.h"
#include "session/UntDM.h"
#include "tests/support/TestDatabase.h"

#include <QFile>

TestSession::TestSession()
{
    if (!m_home.isValid())
        qFatal("no temporary folder for the settings");
}

TestSession::~TestSession()
{
    end();
}

void TestSession::end()
{
    session().dmMAIN = nullptr;
    m_dm.reset();
}

void TestSession::reset()
{
    end();
    if (m_started == 0)
        m_openers = WindowOpeners();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("config%1").arg(++m_started))));
    session().reset();
    WindowOpeners() = m_openers;
    Shell::setUrlOpener({});
    m_dm = std::make_unique<TdmMAIN>();
    session().dmMAIN = m_dm.get();
}

// The data module of the previous start() when its connection is the one opened on db, not
// closed, lost or opened again since, and without a transaction a test left open.
std::unique_ptr<TdmMAIN> TestSession::takeIdleConnection(const TestDatabase &db, const QString &userID)
{
    if (!m_dm || m_openedOn != db.name() || m_openedAs != userID)
        return nullptr;
    const DbConnection &c = m_dm->ADOCPOST;
    if (!c.isOpen() || c.isLost() || c.inTransaction() || c.session() != m_openedSession)
        return nullptr;
    session().dmMAIN = nullptr;
    return std::move(m_dm);
}

void TestSession::start(TestDatabase &db, const QString &userID, TUserRank rank)
{
    std::unique_ptr<TdmMAIN> idle = takeIdleConnection(db, userID);
    end();
    const bool madeAnew = db.reset();
    reset();
    session().SettingsDir = GetAppDataPath();
    if (!session().SettingsDir.endsWith(u'/'))
        session().SettingsDir += u'/';
    session().SettingsDir += QStringLiteral("OVO2/");
    session().DBSource = TestDatabase::dataSource();
    session().DBName = db.name();
    session().LoginUserID = userID;
    session().LoginUserRank = rank;
    db.ensureUser(userID, rank);
    if (idle && !madeAnew) {
        m_dm = std::move(idle);
        session().dmMAIN = m_dm.get();
        return;
    }
    logInAs(db, userID, rank);
}

void TestSession::logInAs(TestDatabase &db, const QString &userID, TUserRank rank)
{
    db.ensureUser(userID, rank);
    m_dm->ADOCPOST.close();
    db.openAsUser(m_dm->ADOCPOST, userID);
    session().LoginUserID = userID;
    session().LoginUserRank = rank;
    m_openedOn = db.name();
    m_openedAs = userID;
    m_openedSession = m_dm->ADOCPOST.session();
}
