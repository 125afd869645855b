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

// Where a box that nobody expected is reported: a test program puts a handler here that fails
// the running test with what (which names the box). Without one a box that no script answers
// is shown, and a script's surprises are only logged.
using UnexpectedHandler = void (*)(const QString &what);
void setUnexpectedHandler(UnexpectedHandler handler);

// Scripted mode for tests: no box is shown; each call is recorded and answered from the
// queue. Every box must be expected: a question with no answer queued is reported (and
// answered No, the choice that writes nothing), and so is, when the script ends, every other
// box that the test never looked at (through shown() or texts()) and every answer left in the
// queue. clear() ends the boxes so far: the same is reported of them then. Another hook may
// run first (onShow), e.g. to inspect a window.
// Scripts stack: the newest one answers, and when it ends the one before it answers again.
class Script {
public:
    Script();
    ~Script();
    Script(const Script &) = delete;
    Script &operator=(const Script &) = delete;

    void answer(bool yes) { m_answers << yes; }
    // Every question that finds the queue empty answered so, for a run that is no test (the
    // benchmark) and asks as often as it asks.
    void answerEveryQuestion(bool yes) { m_everyAnswer = yes ? 1 : 0; }
    const QVector<Shown> &shown() const;
    void clear();
    QStringList texts() const;
    // Called for every box before it is answered.
    std::function<void(const Shown &)> onShow;

    bool record(const Shown &s); // used by the service

private:
    void reportUnseen() const;

    QVector<Shown> m_shown;
    QVector<bool> m_answered; // of each box shown: a question answered from the queue
    mutable qsizetype m_seen = 0; // the boxes that the test has looked at
    QVector<bool> m_answers;
    int m_everyAnswer = -1; // none
    Script *m_previous;
};

} // namespace Dialogs
