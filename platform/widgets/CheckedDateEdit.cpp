/*
 * Lays out a check box and a calendar date editor side by side, passes a change of either on as
 * changed(), and hands the widget's accessible name down to both parts when it is polished.
 */
#include "platform/widgets/CheckedDateEdit.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QHBoxLayout>

TCheckedDateEdit::TCheckedDateEdit(QWidget *parent)
    : QWidget(parent), m_check(new QCheckBox(this)), m_date(new QDateEdit(this))
{
    m_check->setObjectName(QStringLiteral("cbChecked"));
    m_date->setObjectName(QStringLiteral("dtpDate"));
    m_date->setCalendarPopup(true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_check);
    layout->addWidget(m_date, 1);
    // Focus given to the whole widget goes to the date editor, not to the check box.
    setFocusProxy(m_date);
    connect(m_check, &QCheckBox::toggled, this, &TCheckedDateEdit::changed);
    connect(m_date, &QDateEdit::dateChanged, this, &TCheckedDateEdit::changed);
}

bool TCheckedDateEdit::isChecked() const
{
    return m_check->isChecked();
}

void TCheckedDateEdit::setChecked(bool on)
{
    m_check->setChecked(on);
}

QDate TCheckedDateEdit::date() const
{
    return m_date->date();
}

void TCheckedDateEdit::setDate(const QDate &date)
{
    m_date->setDate(date);
}

void TCheckedDateEdit::setDisplayFormat(const QString &format)
{
    m_date->setDisplayFormat(format);
}

bool TCheckedDateEdit::event(QEvent *event)
{
    // The parts speak with the name the form gave the whole: "拘束終了予定日" for the date,
    // "拘束終了予定日を指定する" for the box.
    if (event->type() == QEvent::Polish && !accessibleName().isEmpty()) {
        m_date->setAccessibleName(accessibleName());
        m_check->setAccessibleName(accessibleName() + QStringLiteral("を指定する"));
    }
    return QWidget::event(event);
}
