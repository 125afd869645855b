#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>

class QAbstractButton;
class QProgressBar;
class QWidget;

// Shows the wait cursor for the life of the object.
class CursorGuard {
public:
    CursorGuard();
    ~CursorGuard();
    CursorGuard(const CursorGuard &) = delete;
    CursorGuard &operator=(const CursorGuard &) = delete;
};

// For a long task on the GUI thread: every window keeps painting and the task's progress
// bar moves, while the user's keys, mouse and window closing are swallowed until the task
// ends, so that nothing the user does acts in the middle of it or after it.
class BusyProgress : public QObject {
public:
    explicit BusyProgress(QProgressBar *bar);
    ~BusyProgress() override;
    BusyProgress(const BusyProgress &) = delete;
    BusyProgress &operator=(const BusyProgress &) = delete;

    // Runs what is pending now (painting, timers); input stays swallowed.
    void keepPainting();
    // Shows the bar at 0 of maximum.
    void start(int maximum);
    // Moves the bar; the windows are painted again whenever its percentage changes.
    void setPosition(int value);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QProgressBar> m_bar;
    int m_percent = -1;
};

// Enter in a control of the window moves the focus to the next field in tab order and is
// swallowed; multi-line edits keep Enter for a new line and push buttons for a click. A button
// that takes no Enter itself (a tool button, a push button that is no default) is pressed by
// Enter when it has the focus, and Enter passes it by on the way from field to field: Tab
// reaches it, Enter after a typed value goes on to the next field.
class EnterMovesFocus : public QObject {
public:
    explicit EnterMovesFocus(QWidget *window);
    // A control of the window that uses Enter itself (a list that chooses its row).
    void keepEnterIn(QWidget *control) { m_keepers << control; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static bool takesNoEnter(const QWidget *control);

    QPointer<QWidget> m_window;
    QList<QPointer<QWidget>> m_keepers;
};

// Enter in field presses button (a filter field, say, and its search button) instead of
// moving the focus on.
class EnterPresses : public QObject {
public:
    EnterPresses(QWidget *field, QAbstractButton *button);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_field;
    QPointer<QAbstractButton> m_button;
};

// Esc in any control of the window closes it, as its close button would, before the
// control itself can use the key.
class EscapeCloses : public QObject {
public:
    explicit EscapeCloses(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
};

// Paints a control's background in a colour of its own while it has the focus.
class FocusColour : public QObject {
public:
    FocusColour(QWidget *control, const QColor &focused);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QColor m_focused;
};

// A field that takes no input method (numbers, telephone, postcode, IDs, a mail address):
// it asks the input method for plain typing as a password field does, text visible. Where
// an input method composes all the same, what it commits reaches the field in its
// half-width form (toHalfWidth): "１００１" arrives as 1001; kana or kanji are refused with
// kInputMethodOnRefusal and never reach the field.
void setInputMethodOff(QWidget *field);
extern const QString kInputMethodOnRefusal;

// Places a top-level window in the middle of the screen's available area.
void centreOnScreen(QWidget *window);
