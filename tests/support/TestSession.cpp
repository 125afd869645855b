#include "TestSession.h"

#include "CommonU.h"
#include "Session.h"
#include "Shell.h"
#include "TestDatabase.h"
#include "UntDM.h"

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
    FreeCommonQuery();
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

void TestSession::start(TestDatabase &db)
{
    end();
    db.reset();
    reset();
    session().SettingsDir = GetAppDataPath();
    if (!session().SettingsDir.endsWith(u'/'))
        session().SettingsDir += u'/';
    session().SettingsDir += QStringLiteral("OVO2/");
    session().DBSource = TestDatabase::dataSource();
    session().DBPassword = TestDatabase::password();
    m_dm->ADOCPOST.open(session().DBSource, session().DBPassword, QStringLiteral("postgres"), db.name());
}
