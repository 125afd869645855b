/*
 * Small window helpers, most of them event filters. They give a wait cursor, an input-blocking
 * progress object, Enter and Esc handling for a window, a focus colour, a field that folds or
 * refuses input-method commits, and centring. EnterMovesFocus, EnterPresses and EscapeCloses
 * filter the whole application and act only when the event's target belongs to their window or
 * field. Each is parented to the widget it serves and is deleted with it.
 */
#include "platform/widgets/UiHelpers.h"

#include "platform/core/HalfWidth.h"
#include "platform/widgets/Dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPalette>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QToolButton>
#include <QWidget>

CursorGuard::CursorGuard()
{
    // Override cursors stack, so nested guards each restore one level.
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

CursorGuard::~CursorGuard()
{
    QApplication::restoreOverrideCursor();
}

BusyProgress::BusyProgress(QProgressBar *bar) : m_bar(bar)
{
    // Filtering the application lets eventFilter drop input to every window for as long as this
    // object lives.
    qApp->installEventFilter(this);
}

BusyProgress::~BusyProgress()
{
    qApp->removeEventFilter(this);
}

void BusyProgress::keepPainting()
{
    QCoreApplication::processEvents();
}

void BusyProgress::start(int maximum)
{
    // -1 matches no real percentage, so the first setPosition after start always paints.
    m_percent = -1;
    if (m_bar) {
        m_bar->setRange(0, maximum);
        m_bar->setValue(0);
        m_bar->show();
    }
    setPosition(0);
}

void BusyProgress::setPosition(int value)
{
    if (!m_bar)
        return;
    m_bar->setValue(value);
    const int maximum = m_bar->maximum();
    // Painting happens only when the whole percentage changes: with maximum 1000, values 0 to 9
    // all give 0%, and 10 gives 1% and paints. qint64 keeps value*100 from overflowing, and a
    // maximum of 0 or less counts as 100%.
    const int percent = maximum > 0 ? int(qint64(m_bar->value()) * 100 / maximum) : 100;
    if (percent == m_percent)
        return;
    m_percent = percent;
    keepPainting();
}

bool BusyProgress::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::Drop:
    case QEvent::Close:
        // Ignored and reported as handled, so the event never reaches its widget; Close is among
        // them, so no window closes mid-task. Paint, timer and all other events pass on.
        event->ignore();
        return true;
    default:
        return false;
    }
}

namespace {

// What a Japanese input method commits in its Japanese mode and no ID, number or address
// holds: kana of either width, kanji and the Japanese punctuation (。、「」).
bool holdsJapaneseText(const QString &text)
{
    // True at the first character in any listed range; an empty text holds none.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x3000 && u <= 0x30FF) || (u >= 0x31F0 && u <= 0x31FF) || (u >= 0x3400 && u <= 0x9FFF)
            || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFF61 && u <= 0xFF9F))
            return true;
    }
    return false;
}

// Hands an input method's commit on in its half-width form; a commit in Japanese script is
// refused with a message, and the field keeps what it held.
class HalfWidthCommit : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::InputMethod)
            return false;
        const auto *input = static_cast<QInputMethodEvent *>(event);
        // The check runs on the folded text, and half-width kana are among the checked ranges, so
        // kana are refused whatever width folding leaves them in.
        const QString folded = toHalfWidth(input->commitString());
        if (holdsJapaneseText(folded)) {
            QInputMethodEvent nothing; // also ends a composition shown in the field
            // Sent before the warning opens; the original event is then swallowed, so its commit
            // never lands.
            QCoreApplication::sendEvent(watched, &nothing);
            Dialogs::warning(qobject_cast<QWidget *>(watched), QString(), kInputMethodOnRefusal);
            return true;
        }
        // A commit that folding leaves unchanged goes through untouched.
        if (folded == input->commitString())
            return false;
        // The replacement keeps the preedit, attributes and replacement range and differs only in
        // its commit; the original is consumed.
        QInputMethodEvent halfWidth(input->preeditString(), input->attributes());
        halfWidth.setCommitString(folded, input->replacementStart(), input->replacementLength());
        QCoreApplication::sendEvent(watched, &halfWidth);
        return true;
    }
};

} // namespace

const QString kInputMethodOnRefusal =
    QStringLiteral("この欄には日本語を入力できません。\r\n半角/全角キーで日本語入力をオフにしてから入力してください。");

// The hints of a password field, whose text stays visible: fcitx5 then types with the plain
// keyboard (unless its user allowed input methods in password fields), and Qt keeps IBus
// away from a field with hidden text. The field must take input method events, or the
// hints never reach the input method.
void setInputMethodOff(QWidget *field)
{
    field->setAttribute(Qt::WA_InputMethodEnabled, true);
    field->setInputMethodHints(field->inputMethodHints() | Qt::ImhHiddenText | Qt::ImhSensitiveData
                               | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase | Qt::ImhPreferLatin);
    // Parented to the field, so the filter goes when the field does.
    field->installEventFilter(new HalfWidthCommit(field));
}

// Installed on the application after the window's EnterMovesFocus, so it sees Enter first.
EnterPresses::EnterPresses(QWidget *field, QAbstractButton *button) : QObject(field), m_field(field), m_button(button)
{
    qApp->installEventFilter(this);
}

bool EnterPresses::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses aimed at the field itself count, and nothing happens once the button is
    // gone (the QPointer is null).
    if (event->type() != QEvent::KeyPress || watched != m_field || !m_button)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // Return and keypad Enter both count; any other modifier, e.g. Shift+Enter, leaves the key to
    // the field.
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || (key->modifiers() & ~Qt::KeypadModifier))
        return false;
    m_button->click();
    return true;
}

EnterMovesFocus::EnterMovesFocus(QWidget *window) : QObject(window), m_window(window)
{
    qApp->installEventFilter(this);
}

bool EnterMovesFocus::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !m_window)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    // Only the focused widget of this window is handled, so events aimed at other widgets or
    // windows pass untouched.
    if (!widget || widget != QApplication::focusWidget() || widget->window() != m_window)
        return false;
    // Multi-line edits and the controls given to keepEnterIn keep Enter.
    if (qobject_cast<QPlainTextEdit *>(widget) || qobject_cast<QTextEdit *>(widget) || m_keepers.contains(widget))
        return false;
    if (qobject_cast<QPushButton *>(widget) || qobject_cast<QToolButton *>(widget)) {
        auto *button = static_cast<QAbstractButton *>(widget);
        // A default or auto-default push button is left to handle Enter itself; a button that
        // takes no Enter is clicked here.
        if (!takesNoEnter(button))
            return false;
        button->click();
        return true;
    }
    // On to the next control that is no such button; once round the window at most.
    QWidget *firstPassed = nullptr;
    // Tab is sent to whatever has the focus until it lands on a control that is not a no-Enter
    // button. E.g. with fields A and B and a tool button T between them, Enter in A tabs to T,
    // tabs again to B and stops. firstPassed is the first such button passed; reaching it again,
    // or losing the focus, stops the loop.
    while (true) {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget(), &tab);
        QWidget *next = QApplication::focusWidget();
        if (!next || !takesNoEnter(next) || next == firstPassed)
            break;
        if (!firstPassed)
            firstPassed = next;
    }
    // Enter is swallowed whether or not the focus moved.
    return true;
}

bool EnterMovesFocus::takesNoEnter(const QWidget *control)
{
    if (qobject_cast<const QToolButton *>(control))
        return true;
    const auto *push = qobject_cast<const QPushButton *>(control);
    // A tool button counts, and a push button counts only when it is neither default nor
    // auto-default; no other control counts.
    return push && !push->autoDefault() && !push->isDefault();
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
    // Only plain Esc; with a modifier the key goes on to the control.
    if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != m_window)
        return false;
    // Acts only on an event aimed at the focused control or at the window itself.
    if (widget != QApplication::focusWidget() && widget != m_window)
        return false;
    // close() sends the window a close event, as its close button does, so the window's own close
    // handling still runs.
    m_window->close();
    return true;
}

FocusColour::FocusColour(QWidget *control, const QColor &focused) : QObject(control), m_focused(focused)
{
    control->installEventFilter(this);
}

bool FocusColour::eventFilter(QObject *watched, QEvent *event)
{
    auto *control = qobject_cast<QWidget *>(watched);
    if (control && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        QPalette p = control->palette();
        // On focus out the background returns to the application palette's Base for this kind of
        // control, not to any colour the control was given before.
        p.setColor(QPalette::Base,
                   event->type() == QEvent::FocusIn ? m_focused : QApplication::palette(control).color(QPalette::Base));
        control->setPalette(p);
    }
    // Never consumes the event, so the control still sees its focus change.
    return false;
}

void centreOnScreen(QWidget *window)
{
    const QScreen *screen = window->screen();
    if (!screen)
        return;
    // The frame, title bar included, is centred on the screen area left free of task bars; a
    // window with no screen is not moved.
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}
