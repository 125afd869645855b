/*
 * Routes every box through show(), which gives a box without a caption the application title. It
 * then lets the newest Script answer the box, or reports it when only an unexpected-box handler is
 * set, or else runs a real QMessageBox. Scripts stack through g_dialogScript and each one's
 * m_previous, so they must end in the reverse order of their start. A script reports, when cleared
 * or destroyed, each box other than a question that the test did not read through shown() or
 * texts().
 */
#include "platform/widgets/Dialogs.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>

namespace Dialogs {

namespace {

Script *g_dialogScript = nullptr;
UnexpectedHandler g_unexpected = nullptr;
QString g_title;

const QString kOk = QStringLiteral("OK");
const QString kYes = QStringLiteral("はい(&Y)");
const QString kNo = QStringLiteral("いいえ(&N)");

QMessageBox::Icon toQt(Icon icon)
{
    switch (icon) {
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Warning:
        return QMessageBox::Warning;
    case Icon::Question:
        return QMessageBox::Question;
    case Icon::Error:
        return QMessageBox::Critical;
    case Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

void reportUnexpected(const QString &what)
{
    if (g_unexpected)
        g_unexpected(what);
    else
        qWarning("%s", qPrintable(what));
}

void reportUnexpected(const QString &what, const Shown &box)
{
    reportUnexpected(QStringLiteral("%1: [%2] %3").arg(what, box.caption, box.text));
}

// Shows one box (or answers it from the script); true when Yes or OK was chosen.
// A box without a heading of its own shows the application title, not the program's file
// name that the desktop would put there.
bool show(QWidget *parent, const QString &caption, const QString &text, Icon icon, bool yesNo)
{
    const QString heading = caption.isEmpty() ? g_title : caption;
    // The recorded buttons are those the real box would show; two of them mark a question, which
    // Script::record expects an answer for.
    Shown s{heading, text, icon, yesNo ? QStringList{kYes, kNo} : QStringList{kOk}};
    if (g_dialogScript)
        return g_dialogScript->record(s);
    // With a handler set and no script, no box is shown: it is reported and counts as not
    // confirmed.
    if (g_unexpected) {
        reportUnexpected(QStringLiteral("A message box that no script answers"), s);
        return false;
    }

    QMessageBox box(toQt(icon), heading, text, QMessageBox::NoButton, parent ? parent : QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    fitToTitle(box);
    QPushButton *first = nullptr;
    if (yesNo) {
        first = box.addButton(kYes, QMessageBox::YesRole);
        QPushButton *no = box.addButton(kNo, QMessageBox::NoRole);
        // Escape and the title bar's close button both choose No.
        box.setEscapeButton(no);
    } else {
        first = box.addButton(kOk, QMessageBox::AcceptRole);
        box.setEscapeButton(first);
    }
    box.setDefaultButton(first);
    box.exec();
    // Only Yes or OK gives true; OK is also an OK box's escape button, so closing that box gives
    // true too.
    return box.clickedButton() == first;
}

} // namespace

void fitToTitle(QMessageBox &box)
{
    QFont titleFont = QApplication::font();
    titleFont.setBold(true); // desktops draw titles in bold
    const int titleBarButtons = 120;
    const int needed = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + titleBarButtons;
    // The spacer spans a new last row across all columns, so the box cannot be narrower than its
    // title needs; a layout that is not a grid gets nothing.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(needed, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                      grid->columnCount());
}

void setApplicationTitle(const QString &title)
{
    g_title = title;
}
QString applicationTitle()
{
    return g_title;
}

void warning(QWidget *parent, const QString &caption, const QString &text)
{
    show(parent, caption, text, Icon::Warning, false);
}

void information(QWidget *parent, const QString &caption, const QString &text)
{
    show(parent, caption, text, Icon::Information, false);
}

void error(QWidget *parent, const QString &caption, const QString &text)
{
    show(parent, caption, text, Icon::Error, false);
}

bool question(QWidget *parent, const QString &caption, const QString &text, Icon icon)
{
    return show(parent, caption, text, icon, true);
}

void message(QWidget *parent, const QString &text)
{
    show(parent, g_title, text, Icon::None, false);
}

void setUnexpectedHandler(UnexpectedHandler handler)
{
    g_unexpected = handler;
}

Script::Script() : m_previous(g_dialogScript)
{
    g_dialogScript = this;
}
Script::~Script()
{
    // Restoring m_previous is right only when scripts end in the reverse order of their start.
    Q_ASSERT_X(g_dialogScript == this, "Dialogs::Script", "a script ends before the one started after it");
    g_dialogScript = m_previous;
    reportUnseen();
    if (!m_answers.isEmpty())
        reportUnexpected(
            QStringLiteral("%1 answer(s) queued for questions that were never asked").arg(m_answers.size()));
}

const QVector<Shown> &Script::shown() const
{
    // A call marks every box recorded so far as looked at; boxes recorded afterwards are not.
    m_seen = m_shown.size();
    return m_shown;
}

void Script::reportUnseen() const
{
    for (qsizetype i = m_seen; i < m_shown.size(); ++i)
        if (!m_answered[i])
            reportUnexpected(QStringLiteral("A message box that the test did not look at"), m_shown[i]);
}

void Script::clear()
{
    // Boxes dropped here unread are reported now, because the destructor will no longer see them.
    reportUnseen();
    m_shown.clear();
    m_answered.clear();
    m_seen = 0;
}

QStringList Script::texts() const
{
    QStringList out;
    for (const Shown &s : shown())
        out << s.text;
    return out;
}

bool Script::record(const Shown &s)
{
    m_shown << s;
    m_answered << false;
    if (onShow)
        onShow(s);
    // A box with a single button is a notice: it gives true without taking a queued answer.
    if (s.buttons.size() < 2)
        return true;
    m_answered.last() = true; // a question unanswered is reported now, not again when the script ends
    // Queued answers go first, in the order queued; the every-question answer applies only once
    // the queue is empty.
    if (!m_answers.isEmpty())
        return m_answers.takeFirst();
    if (m_everyAnswer >= 0)
        return m_everyAnswer == 1;
    reportUnexpected(QStringLiteral("A question that no answer was queued for"), s);
    return false;
}

} // namespace Dialogs
