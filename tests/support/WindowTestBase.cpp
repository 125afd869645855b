#include "tests/support/WindowTestBase.h"

#include "session/CommonU.h"
#include "session/Session.h"

WindowTestBase::WindowTestBase(TestDatabase::Content content, void (*fillOpeners)())
    : m_content(content), m_fillOpeners(fillOpeners)
{ }

DbConnection &WindowTestBase::db()
{
    return session().db();
}

void WindowTestBase::initTestCase()
{
    if (m_fillOpeners)
        m_fillOpeners(); // as the shell fills the table at program start
    Dialogs::setApplicationTitle(AppTitle);
    m_db = std::make_unique<TestDatabase>(m_content, TestDatabase::Login::Superuser);
}

void WindowTestBase::init()
{
    m_session.start(*m_db);
    m_dialogs = std::make_unique<Dialogs::Script>();
}

void WindowTestBase::cleanup()
{
    m_dialogs.reset();
}

void WindowTestBase::cleanupTestCase()
{
    m_dialogs.reset();
    m_session.end();
    m_db.reset();
}
