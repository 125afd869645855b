/*
 * Keyboard and focus helpers for windows. EnterMovesFocus and EscapeCloses watch every key press
 * of the application and act only on those meant for their own window, while FocusColour watches a
 * single control. CursorGuard and centreOnScreen are plain calls. Each helper object is a child of
 * its window or control, so it is deleted with it.
 */
#include "UiHelpers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QToolButton>
#include <QWidget>

CursorGuard::CursorGuard()
{
    // Override cursors stack, so nested guards each push one, and each destructor pops only its
    // own.
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

CursorGuard::~CursorGuard()
{
    QApplication::restoreOverrideCursor();
}

EnterMovesFocus::EnterMovesFocus(QWidget *window) : QObject(window), m_window(window)
{
    // An application-wide filter sees the key before the control does, in every widget of the
    // window, including widgets added later.
    qApp->installEventFilter(this);
}

bool EnterMovesFocus::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !m_window)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    // Only Enter on the numeric keypad may carry a modifier; Shift+Enter or Ctrl+Enter pass
    // through untouched.
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    // An unhandled key press travels on to the parents, and the filter sees each of them; acting
    // only for the focused widget makes one Enter move the focus once.
    if (!widget || widget != QApplication::focusWidget() || widget->window() != m_window)
        return false;
    if (qobject_cast<QPlainTextEdit *>(widget) || qobject_cast<QTextEdit *>(widget)
        || qobject_cast<QPushButton *>(widget) || qobject_cast<QToolButton *>(widget)
        || m_keepers.contains(widget))
        return false;
    // The synthetic Tab goes through the control's own key handling, which moves the focus on;
    // returning true keeps the Enter itself from the control.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(widget, &tab);
    return true;
}

EscapeCloses::EscapeCloses(QWidget *window) : QObject(window), m_window(window)
{
    qApp->installEventFilter(this);
}

bool EscapeCloses::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !m_window)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != m_window)
        return false;
    // With no control focused, the key goes to the window itself, so that case is let through as
    // well.
    if (widget != QApplication::focusWidget() && widget != m_window)
        return false;
    m_window->close();
    return true;
}

FocusColour::FocusColour(QWidget *control, const QColor &focused)
    : QObject(control), m_focused(focused)
{
    control->installEventFilter(this);
}

bool FocusColour::eventFilter(QObject *watched, QEvent *event)
{
    auto *control = qobject_cast<QWidget *>(watched);
    if (control && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        QPalette p = control->palette();
        // Losing the focus restores the application's base colour for this kind of control, not
        // whatever the control had before; returning false lets the control handle the focus
        // change as usual.
        p.setColor(QPalette::Base, event->type() == QEvent::FocusIn
                                       ? m_focused
                                       : QApplication::palette(control).color(QPalette::Base));
        control->setPalette(p);
    }
    return false;
}

void centreOnScreen(QWidget *window)
{
    const QScreen *screen = window->screen();
    if (!screen)
        return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}
