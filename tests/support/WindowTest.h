#pragma once

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>

// A control of a window by its object name; a missing one ends the test program, since
// every later step would only fail for the same reason.
template <class T> T *child(QObject *window, const QString &name)
{
    T *c = window->findChild<T *>(name);
    if (!c)
        qFatal("no control %s", qPrintable(name));
    return c;
}

// The text of an edit or a label of a window.
inline QString textOf(QWidget *window, const char *name)
{
    if (auto *edit = window->findChild<QLineEdit *>(name))
        return edit->text();
    return child<QLabel>(window, name)->text();
}

inline void setEdit(QWidget *window, const char *name, const QString &text)
{
    child<QLineEdit>(window, name)->setText(text);
}

// Runs action on the next modal window that opens (the caller's exec() is running then).
inline void whenModal(std::function<void(QWidget *)> action)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            action(w);
        }
    });
    timer->start();
}

// Runs action on the first window of class T that becomes the active modal window: one
// modal window may open the next while the test waits.
template <class T> void whenModalOf(std::function<void(T *)> action)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (auto *w = qobject_cast<T *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            action(w);
        }
    });
    timer->start();
}

// Presses Tab in target's window, as a user does, until target has the focus; false when it
// never gets it.
inline bool tabTo(QWidget *target)
{
    for (int presses = 0; presses < 60 && target->window()->focusWidget() != target; ++presses)
        QTest::keyClick(target->window()->focusWidget(), Qt::Key_Tab);
    return target->window()->focusWidget() == target;
}
