#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class QMessageBox;
class QWidget;

// Every message box of the programs goes through here, so that tests can script the
// answers and read back exactly what a user would have seen.
namespace Dialogs {

enum class Icon { None, Information, Warning, Question, Error };

struct Shown {
    QString caption;
    QString text;
    Icon icon = Icon::None;
    QStringList buttons; // button texts as shown, left to right
};

// A desktop cuts a title wider than its box (「身体拘束管…援「Kovo」」): box gets at least the
// width its title needs beside the title bar's buttons. Every box shown here is fitted.
void fitToTitle(QMessageBox &box);

// The application title, caption of the plain message box.
void setApplicationTitle(const QString &title);
QString applicationTitle();

void warning(QWidget *parent, const QString &caption, const QString &text);
void information(QWidget *parent, const QString &caption, const QString &text);
void error(QWidget *parent, const QString &caption, const QString &text);
// Yes and No; true for Yes. Most windows ask with the information icon, a few with the
// warning one.
bool question(QWidget *parent, const QString &caption, const QString &text, Icon icon = Icon::Question);
// A plain box with the application title as caption, no icon and an OK button.
void message(QWidget *parent, const QString &text);

// What becomes of a box that no script answers: by default it is shown. A test program puts
// a handler here that fails the running test naming the box; its result answers the box (true
// for Yes or OK).
using UnscriptedHandler = bool (*)(const Shown &);
void setUnscriptedHandler(UnscriptedHandler handler);

// Scripted mode for tests: no box is shown; each call is recorded and answered from the
// queue (an empty queue answers Yes). Another hook may run first, e.g. to inspect a window.
// Scripts stack: the newest one answers, and when it ends the one before it answers again.
class Script {
public:
    Script();
    ~Script();
    Script(const Script &) = delete;
    Script &operator=(const Script &) = delete;

    void answer(bool yes) { m_answers << yes; }
    const QVector<Shown> &shown() const { return m_shown; }
    void clear() { m_shown.clear(); }
    QStringList texts() const;
    // Called for every box before it is answered.
    std::function<void(const Shown &)> onShow;

    bool record(const Shown &s); // used by the service

private:
    QVector<Shown> m_shown;
    QVector<bool> m_answers;
    Script *m_previous;
};

} // namespace Dialogs
