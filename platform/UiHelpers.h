#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>

class QWidget;

// Shows the wait cursor for the life of the object.
class CursorGuard {
public:
    CursorGuard();
    ~CursorGuard();
    CursorGuard(const CursorGuard &) = delete;
    CursorGuard &operator=(const CursorGuard &) = delete;
};

// Enter in a control of the window moves the focus to the next control in tab order and
// is swallowed; multi-line edits keep Enter for a new line and push buttons for a click.
class EnterMovesFocus : public QObject {
public:
    explicit EnterMovesFocus(QWidget *window);
    // A control of the window that uses Enter itself (a list that chooses its row).
    void keepEnterIn(QWidget *control) { m_keepers << control; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
    QList<QPointer<QWidget>> m_keepers;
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

// Places a top-level window in the middle of the screen's available area.
void centreOnScreen(QWidget *window);
