/*
 * Builds a composite date and time entry from an era list, an AM/PM list, digit fields and caption
 * cells, laid out on one row or two. Values come in through setDateTime, which stores m_dateTime
 * and calls showDateTime to fill the cached part values and the field texts. Values go out through
 * validateInput, which hands the field texts to CheckDateEntry. On success it stores and redraws
 * the result; on refusal it shows the message and moves the focus to the faulty field. Every part
 * getter runs validateInput first, so reading a part can raise a dialog. One event filter watches
 * all fields and both popup lists, and the application's focus signal drives entered/exited and
 * the exit check through the shared flags m_inside, m_focused and the m_refusals counter.
 */
#include "components/controls/plDateEdit.h"

#include "components/controls/DateEntryCheck.h"
#include "components/controls/JapaneseEra.h"
#include "platform/core/Clock.h"
#include "platform/core/HalfWidth.h"
#include "platform/core/TextTrim.h"
#include "platform/widgets/Dialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>

namespace {

// Item 0 of the era list, so era i of JapaneseEra::eras() sits at combo index i + 1.
const QString kWestern = QStringLiteral("西暦");
// setDateTime refuses any value whose year lies past this.
const int kLastYear = DateEntry::kLastYear;

// Default background of every caption cell.
const QColor kCellColour(0xE4, 0xE4, 0xE4);

using DateEntry::wallClock;

// Used by the fields and by the event filter, so that opening a combo's list or switching windows
// neither reselects text nor changes colours or tab stops.
bool isPassingReason(Qt::FocusReason reason)
{
    // Another window or a popup taking the focus for a while is no move inside the window.
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}

// A number field: selects its text (or puts the caret at the start) whenever it is entered.
class DateField : public QLineEdit {
public:
    // The owner is kept so autoSelect() is read at each focus change, not once at construction.
    explicit DateField(TplDateEdit *owner) : QLineEdit(owner), m_owner(owner) { }

protected:
    void focusInEvent(QFocusEvent *event) override
    {
        // The base handler runs first, so the selection chosen below replaces whatever selection
        // it set.
        QLineEdit::focusInEvent(event);
        if (isPassingReason(event->reason()))
            return;
        if (m_owner->autoSelect()) {
            selectAll();
        } else {
            // Without auto-select, the caret goes to the left end with nothing selected, so typing
            // does not replace the value.
            deselect();
            setCursorPosition(0);
        }
    }

private:
    TplDateEdit *m_owner;
};

// Items of the two lists: 2 pixels in, centred on one line; without auto-select and with a
// focus colour of its own, the chosen item shows in that colour.
class ComboItemDelegate : public QStyledItemDelegate {
public:
    // Parented to the combo, so it is deleted along with it.
    ComboItemDelegate(const TplDateEdit *owner, QObject *parent) : QStyledItemDelegate(parent), m_owner(owner) { }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        // A focus colour of pure white counts as having no colour of its own.
        const bool own = !m_owner->autoSelect() && m_owner->focusedColor() != QColor(Qt::white);
        // The foreground defaults to the palette's text colour and changes only for a selected
        // item under the style's own highlight.
        QColor background, foreground = option.palette.color(QPalette::Text);
        if (own) {
            background = selected ? m_owner->focusedColor() : m_owner->color();
        } else {
            background = option.palette.color(selected ? QPalette::Highlight : QPalette::Base);
            if (selected)
                foreground = option.palette.color(QPalette::HighlightedText);
        }
        // Saving and restoring the painter keeps this item's pen and font from reaching the next
        // item the view paints.
        painter->save();
        painter->fillRect(option.rect, background);
        painter->setPen(foreground);
        painter->setFont(option.font);
        painter->drawText(option.rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          index.data().toString());
        painter->restore();
    }

private:
    const TplDateEdit *m_owner;
};

} // namespace

// ---- caption cell ----

TplDateEditLabel::TplDateEditLabel(TplDateEdit *plDate, const QString &text, QWidget *parent)
    : QWidget(parent), m_plDate(plDate), m_text(text), m_color(kCellColour)
{
    // Caption cells never take focus, so clicks and Tab pass over them to the fields.
    setFocusPolicy(Qt::NoFocus);
}

void TplDateEditLabel::setText(const QString &text)
{
    m_text = text;
    update();
}

void TplDateEditLabel::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void TplDateEditLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_color);
    // The edge is drawn only when the cell belongs to a control. Shrinking the rectangle by one
    // pixel keeps the right and bottom lines inside the widget.
    if (m_plDate) { // a flat one-pixel edge
        painter.setPen(QColor(0xA0, 0xA0, 0xA0));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    painter.setPen(Qt::black);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, m_text);
}

// ---- construction ----

TplDateEdit::TplDateEdit(QWidget *parent) : QWidget(parent)
{
    // The fields take the focus, never the control itself: its focus goes on to the first
    // field (the focus proxy) and Tab passes over it to the fields. Yet it must take a tab
    // stop, or a form could not place it in its tab order.
    setFocusPolicy(Qt::TabFocus);
    // Western comes first, followed by each era in the order JapaneseEra::eras() gives.
    QStringList eras{kWestern};
    for (const JapaneseEra::Era &era : JapaneseEra::eras())
        eras << era.name;

    // Created in focus order: era, year, month, day, AM/PM, hour, minute, second.
    m_gengoCombo = makeCombo(eras, QStringLiteral("gengoCombo"));
    m_yearEdit = makeField(QStringLiteral("yearEdit"));
    m_yearLabel = makeLabel(QStringLiteral("年"));
    m_monthEdit = makeField(QStringLiteral("monthEdit"));
    m_monthLabel = makeLabel(QStringLiteral("月"));
    m_dayEdit = makeField(QStringLiteral("dayEdit"));
    m_dayLabel = makeLabel(QStringLiteral("日"));
    m_ampmCombo = makeCombo({QStringLiteral("午前"), QStringLiteral("午後")}, QStringLiteral("ampmCombo"));
    m_hourEdit = makeField(QStringLiteral("hourEdit"));
    m_hourLabel = makeLabel(QStringLiteral("時"));
    m_minuteEdit = makeField(QStringLiteral("minuteEdit"));
    m_minuteLabel = makeLabel(QStringLiteral("分"));
    m_secondEdit = makeField(QStringLiteral("secondEdit"));
    m_secondLabel = makeLabel(QStringLiteral("秒"));

    // One day before baseDate marks the stored value as empty: showDateTime fills nothing for any
    // date before baseDate.
    m_dateTime = baseDate().addDays(-1);
    // Passing true clears every field before the first layout and sizing.
    arrangeControls(true);
    updateColors();
    // The application-wide focus signal lets the control see the focus leave it for a widget
    // outside its children.
    connect(qApp, &QApplication::focusChanged, this, &TplDateEdit::onFocusChanged);
}

TplDateEdit::~TplDateEdit()
{
    // The children die after this part of the object: they must not call back into it.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    for (QWidget *child : fields())
        child->removeEventFilter(this);
    // The popup views are not among fields(), so their filters are removed separately.
    m_gengoCombo->view()->removeEventFilter(this);
    m_ampmCombo->view()->removeEventFilter(this);
}

QComboBox *TplDateEdit::makeCombo(const QStringList &items, const QString &name)
{
    auto *combo = new QComboBox(this);
    combo->setObjectName(name);
    combo->addItems(items);
    // Index -1 shows no item, so the combo starts blank and isEmpty sees empty text.
    combo->setCurrentIndex(-1);
    combo->setAttribute(Qt::WA_InputMethodEnabled, false);
    combo->setItemDelegate(new ComboItemDelegate(this, combo));
    combo->installEventFilter(this);
    // The view is filtered as well as the combo, because Enter in an open list reaches the view,
    // not the combo.
    combo->view()->installEventFilter(this);
    // currentIndexChanged also fires for changes made in code, such as setEditEmpty or
    // showDateTime, while activated fires only for a choice made by the user.
    connect(combo, &QComboBox::currentIndexChanged, this, [this, combo] { emit changed(combo); });
    connect(combo, &QComboBox::activated, this, [this, combo] { emit clicked(combo); });
    return combo;
}

QLineEdit *TplDateEdit::makeField(const QString &name)
{
    auto *field = new DateField(this);
    field->setObjectName(name);
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field->setAttribute(Qt::WA_InputMethodEnabled, false);
    // Two digits by default; arrangeControls raises the year field to four digits when four-digit
    // years are set.
    field->setMaxLength(2);
    field->installEventFilter(this);
    // textChanged also fires on setText and clear, so showDateTime and setEditEmpty raise
    // changed() for each field they rewrite.
    connect(field, &QLineEdit::textChanged, this, [this, field] { emit changed(field); });
    return field;
}

TplDateEditLabel *TplDateEdit::makeLabel(const QString &text)
{
    return new TplDateEditLabel(this, text, this);
}

QList<QWidget *> TplDateEdit::fields() const
{
    // The order here is the focus order and the ring that moveWithin steps around; caption cells
    // are not included.
    return {m_gengoCombo, m_yearEdit, m_monthEdit, m_dayEdit, m_ampmCombo, m_hourEdit, m_minuteEdit, m_secondEdit};
}

QWidget *TplDateEdit::firstField() const
{
    // Only these four can lead a layout. For example, a time-only style with AM/PM off yields the
    // hour field. isHidden tests the child's own flag, so this works before the control itself is
    // shown.
    for (QWidget *child : {static_cast<QWidget *>(m_gengoCombo), static_cast<QWidget *>(m_yearEdit),
                           static_cast<QWidget *>(m_ampmCombo), static_cast<QWidget *>(m_hourEdit)})
        if (!child->isHidden())
            return child;
    return nullptr;
}

QDateTime TplDateEdit::baseDate() const
{
    return wallClock(DateEntry::kBaseDate, QTime(0, 0));
}

// ---- layout ----

void TplDateEdit::arrangeControls(bool empty)
{
    const QFontMetrics metrics(font());
    // All children share one row height: the font height plus 8 pixels.
    m_singleHeight = metrics.height() + 8;
    int height = m_singleHeight;
    if (empty)
        setEditEmpty();

    // Places one child at (left, top) on a row, or hides it; returns its right edge. With
    // visual styles on, fields and cells butt against each other without overlap.
    auto place = [&](QWidget *child, int left, int top, bool visible) {
        if (!visible) {
            // A hidden child gets zero width at the current x, so the next child starts at the
            // same place.
            child->setGeometry(left, top, 0, m_singleHeight);
            child->setVisible(false);
            return left;
        }
        int width = 0;
        if (auto *combo = qobject_cast<QComboBox *>(child)) {
            combo->setFont(font());
            // At least four digits' width plus 24 pixels for the arrow, or the combo's own size
            // hint if that is wider.
            width = std::max(metrics.horizontalAdvance(QStringLiteral("0000")) + 24, combo->sizeHint().width());
        } else if (auto *field = qobject_cast<QLineEdit *>(child)) {
            const bool fourDigits = field == m_yearEdit && m_yeardigit == yddigit4;
            // The length limit follows the width, so a two-digit year field cannot hold four
            // digits.
            field->setMaxLength(fourDigits ? 4 : 2);
            // For example, a two-digit field is the width of "00" plus 12 pixels.
            width = metrics.horizontalAdvance(fourDigits ? QStringLiteral("0000") : QStringLiteral("00")) + 12;
        } else if (auto *cell = qobject_cast<TplDateEditLabel *>(child)) {
            // Cells ignore the control's bold and italic settings; each is as wide as its text
            // plus 8 pixels.
            QFont cellFont = font();
            cellFont.setBold(false);
            cellFont.setItalic(false);
            cell->setFont(cellFont);
            width = QFontMetrics(cellFont).horizontalAdvance(cell->text()) + 8;
        }
        child->setGeometry(left, top, width, m_singleHeight);
        child->setVisible(true);
        return left + width;
    };

    const TplDateEditStyle s = m_editStyle;
    // Styles are ranked by enum order: those up to desYear show a date, those up to desYearMonth a
    // month, and those up to desYearMonthDay a day. Every style except the three date-only ones
    // shows a time.
    const bool hasDate = s <= desYear;
    const bool hasTime = s != desYearMonthDay && s != desYearMonth && s != desYear;
    const bool showMonth = s <= desYearMonth;
    const bool showDay = s <= desYearMonthDay;
    const bool showMinute =
        s == desYearMonthDayHMS || s == desYearMonthDayHM || s == desHourMinuteSecond || s == desHourMinute;
    const bool showSecond = s == desYearMonthDayHMS || s == desHourMinuteSecond;

    // The era combo shows only with era editing on, and the year field then follows it directly.
    int x = place(m_gengoCombo, 0, 0, hasDate && m_editGengo);
    x = place(m_yearEdit, x, 0, hasDate);
    x = place(m_yearLabel, x, 0, hasDate);
    x = place(m_monthEdit, x, 0, hasDate && showMonth);
    x = place(m_monthLabel, x, 0, hasDate && showMonth);
    x = place(m_dayEdit, x, 0, hasDate && showDay);
    x = place(m_dayLabel, x, 0, hasDate && showDay);
    const int dateRight = x;

    int top = 0;
    if (hasDate && hasTime) {
        // A non-negative m_spaceWidth is the gap in pixels between date and time on one row.
        if (m_spaceWidth >= 0) {
            x = dateRight + m_spaceWidth;
        } else { // the time goes to a second row
            // A negative m_spaceWidth moves the time to a second row, with its magnitude as the
            // gap between the rows. For example, a row height of 24 and a space width of -4 give
            // top = 28 and height = 52.
            top = m_singleHeight - m_spaceWidth;
            height = 2 * m_singleHeight - m_spaceWidth;
            x = 0;
        }
    } else {
        // Date-only and time-only styles both start at the left edge of the first row.
        x = 0;
    }
    x = place(m_ampmCombo, x, top, hasTime && m_editAmpm);
    x = place(m_hourEdit, x, top, hasTime);
    x = place(m_hourLabel, x, top, hasTime);
    x = place(m_minuteEdit, x, top, hasTime && showMinute);
    x = place(m_minuteLabel, x, top, hasTime && showMinute);
    x = place(m_secondEdit, x, top, hasTime && showSecond);
    x = place(m_secondLabel, x, top, hasTime && showSecond);

    // The focus proxy follows the first visible field, so focusing the control or clicking into
    // its form lands there. For a time-only style, dateRight is 0 and the width is the time row's
    // right edge.
    setFocusProxy(firstField());
    // The size always follows the layout; nobody outside resizes the control.
    setFixedSize(hasTime ? std::max(dateRight, x) : dateRight, height);
}

// ---- value ----

void TplDateEdit::setEditEmpty()
{
    // The cached parts are cleared along with the fields, so part getters return 0 or empty after
    // an empty entry passes the check.
    m_gengoStr.clear();
    m_gengoYear = 0;
    m_gengoYearStr.clear();
    m_ampmStr.clear();
    m_year = m_month = m_day = m_hour = m_minute = m_second = 0;
    m_yearStr.clear();
    m_monthStr.clear();
    m_dayStr.clear();
    m_hourStr.clear();
    m_minuteStr.clear();
    m_secondStr.clear();
    m_gengoCombo->setCurrentIndex(-1);
    m_ampmCombo->setCurrentIndex(-1);
    for (QLineEdit *field : {m_yearEdit, m_monthEdit, m_dayEdit, m_hourEdit, m_minuteEdit, m_secondEdit})
        field->clear();
    // The same empty marker the constructor sets.
    m_dateTime = baseDate().addDays(-1);
}

bool TplDateEdit::isEmpty() const
{
    // Hidden fields count too, which is why showDateTime keeps them empty. A combo at index -1
    // gives empty text.
    for (QWidget *child : fields()) {
        const QString text = qobject_cast<QComboBox *>(child) ? static_cast<QComboBox *>(child)->currentText()
                                                              : static_cast<QLineEdit *>(child)->text();
        if (!text.isEmpty())
            return false;
    }
    return true;
}

void TplDateEdit::setDateTime(const QDateTime &value)
{
    // Earlier error kinds are dropped; only a refusal below sets new ones.
    m_errorKinds = {};
    const bool hasDate = m_editStyle <= desYear;
    const bool hasTime = m_editStyle != desYearMonthDay && m_editStyle != desYearMonth && m_editStyle != desYear;
    // Only the wall-clock fields count: a local time in a daylight-saving gap (Tokyo
    // 1948-1951) is an invalid QDateTime but still a birth date.
    const QDate day = value.date();
    // An invalid time is treated as midnight.
    const QTime time = value.time().isValid() ? value.time() : QTime(0, 0);
    // No value, the empty value and (where a date shows) day 0, a value that holds only a time
    // and the tables' "no date", empty the entry: leaving the previous date on screen would
    // save it with the next record.
    if (!day.isValid() || day < baseDate().date() || (hasDate && day == DateEntry::kTimeDay)) {
        setEditEmpty();
        return;
    }
    if (day.year() > kLastYear) {
        // The refusal goes through showInputError, so it counts in m_refusals and may show a
        // dialog and move the focus.
        showInputError(RefuseSetValue()); // the entry keeps what it held
        return;
    }
    // With date and time both shown, both are kept. A date-only style keeps the date at midnight.
    // A time-only style places the time on DateEntry::kTimeDay.
    if (hasDate && hasTime)
        m_dateTime = wallClock(day, time);
    else if (hasDate)
        m_dateTime = wallClock(day, QTime(0, 0));
    else
        m_dateTime = wallClock(DateEntry::kTimeDay, time);
    showDateTime(); // always, so a button that writes the stored value again still refreshes
}

// A refusal returns nullopt after the message is shown. An allowed empty entry returns the empty
// marker, one day before baseDate, not nullopt.
std::optional<QDateTime> TplDateEdit::dateTime()
{
    if (!validateInput())
        return std::nullopt;
    return m_dateTime;
}

std::optional<QDate> TplDateEdit::date()
{
    const std::optional<QDateTime> value = dateTime();
    return value ? std::optional<QDate>(value->date()) : std::nullopt;
}

void TplDateEdit::showDateTime()
{
    // False for the empty marker, so an empty value leaves every field as it is.
    const bool filled = m_dateTime.date() >= baseDate().date();
    if (!m_yearEdit->isHidden() && filled) {
        const QDate d = m_dateTime.date();
        m_year = d.year();
        m_month = d.month();
        m_day = d.day();
        const JapaneseEra::EraYear era = JapaneseEra::eraOf(d);
        m_gengoStr = JapaneseEra::format(d, QStringLiteral("ggg"));
        m_gengoYear = era.year;
        m_gengoYearStr = JapaneseEra::format(d, QStringLiteral("e"));
        m_yearStr = JapaneseEra::format(d, QStringLiteral("yyyy"));
        m_monthStr = QString::number(m_month);
        m_dayStr = QString::number(m_day);
        // The era form is used only with gengo on and a date inside a known era (index >= 0).
        // Otherwise the combo shows Western and the year shows in four or two digits. The combo
        // index is one past the era index because Western holds index 0.
        if (m_gengo && era.index >= 0) {
            m_gengoCombo->setCurrentIndex(era.index + 1);
            m_yearEdit->setText(m_gengoYearStr);
        } else {
            m_gengoCombo->setCurrentIndex(0);
            m_yearEdit->setText(m_yeardigit == yddigit4 ? m_yearStr : JapaneseEra::format(d, QStringLiteral("yy")));
        }
        // Hidden fields stay empty: a day kept behind a year-month entry would make the
        // next month typed there a date that does not exist.
        m_monthEdit->setText(m_monthEdit->isHidden() ? QString() : m_monthStr);
        m_dayEdit->setText(m_dayEdit->isHidden() ? QString() : m_dayStr);
    }
    // Midnight shows as 0時0分 like any other time: leaving the old time on screen would
    // save it instead.
    if (!m_hourEdit->isHidden() && filled) {
        const QTime t = m_dateTime.time();
        m_hour = t.hour();
        // In 12-hour form, hours 0 to 11 pick item 0 and 12 to 23 pick item 1, then the hour drops
        // by 12. For example, 13:05 shows item 1 with 1 and 5, and 12:00 shows item 1 with 0.
        if (m_editAmpm) {
            m_ampmCombo->setCurrentIndex(m_hour < 12 ? 0 : 1);
            m_ampmStr = m_ampmCombo->currentText();
            if (m_hour >= 12)
                m_hour -= 12;
        }
        m_minute = t.minute();
        m_second = t.second();
        // The cached strings are zero-padded (7 becomes "07"), while the fields show the plain
        // number.
        m_hourStr = QString::number(m_hour).rightJustified(2, u'0');
        m_minuteStr = QString::number(m_minute).rightJustified(2, u'0');
        m_secondStr = QString::number(m_second).rightJustified(2, u'0');
        m_hourEdit->setText(QString::number(m_hour));
        m_minuteEdit->setText(m_minuteEdit->isHidden() ? QString() : QString::number(m_minute));
        m_secondEdit->setText(m_secondEdit->isHidden() ? QString() : QString::number(m_second));
    }
}

TDateEntryFields TplDateEdit::fieldTexts() const
{
    // Each part pairs a field's text with whether that field is shown. This pair is the input
    // CheckDateEntry receives.
    const auto part = [](QWidget *child, const QString &text) { return TDateEntryPart{text, !child->isHidden()}; };
    TDateEntryFields f;
    f.era = part(m_gengoCombo, m_gengoCombo->currentText());
    f.year = part(m_yearEdit, m_yearEdit->text());
    f.month = part(m_monthEdit, m_monthEdit->text());
    f.day = part(m_dayEdit, m_dayEdit->text());
    f.ampm = part(m_ampmCombo, m_ampmCombo->currentText());
    f.hour = part(m_hourEdit, m_hourEdit->text());
    f.minute = part(m_minuteEdit, m_minuteEdit->text());
    f.second = part(m_secondEdit, m_secondEdit->text());
    return f;
}

bool TplDateEdit::validateInput()
{
    m_errorKinds = {};
    // With era editing off, any era left in the hidden combo is cleared before the check reads it.
    if (!m_editGengo)
        m_gengoCombo->setCurrentIndex(-1);
    TDateEntryRules rules;
    rules.canEmpty = m_canEmpty;
    rules.eraYears = m_gengo;
    rules.twoDigitYears = m_yeardigit == yddigit2;
    // The current year goes to the check along with the two-digit-year flag.
    rules.currentYear = Clock::current().today().year();
    const TDateEntryCheck check = CheckDateEntry(fieldTexts(), rules);
    if (!check.ok) {
        showInputError(check);
        return false;
    }
    if (check.empty) {
        // An empty entry that passed is allowed by canEmpty; it resets the cache and stores the
        // empty marker.
        setEditEmpty();
        return true;
    }
    // The checked value replaces m_dateTime only on success; a refusal leaves the last good value.
    m_dateTime = check.value;
    showDateTime(); // a Western year shows as an era year again while gengo() is on
    return true;
}

void TplDateEdit::showInputError(const TDateEntryCheck &check)
{
    // leaveControl compares this counter before and after exited() to tell whether a handler's
    // read was refused.
    ++m_refusals;
    m_errorKinds = TplDateEditErrors::fromInt(int(check.kinds));
    // With m_displayError off, the refusal is silent, but the error kinds and the focus move still
    // apply.
    if (m_displayError)
        Dialogs::information(this, m_dialogCaption, check.message);
    QWidget *target = nullptr;
    switch (check.focus) {
    case TDateEntryField::First:
        target = firstField();
        break;
    case TDateEntryField::Era:
        target = m_gengoCombo;
        break;
    case TDateEntryField::Year:
        target = m_yearEdit;
        break;
    case TDateEntryField::Month:
        target = m_monthEdit;
        break;
    case TDateEntryField::Day:
        target = m_dayEdit;
        break;
    case TDateEntryField::Ampm:
        target = m_ampmCombo;
        break;
    case TDateEntryField::Hour:
        target = m_hourEdit;
        break;
    case TDateEntryField::Minute:
        target = m_minuteEdit;
        break;
    case TDateEntryField::Second:
        target = m_secondEdit;
        break;
    }
    // A hidden or disabled control cannot take focus, so the focus stays where it is.
    if (target && isEnabled() && isVisible()) // the fields are enabled while the control is
        target->setFocus(Qt::OtherFocusReason);
    // Marks the control as focused, so setTabStop keeps the fields reachable by Tab until the exit
    // path clears it.
    m_focused = true;
}

bool TplDateEdit::getAge(const QDateTime &date1, const QDateTime &date2, int ageType, int &age, int &month)
{
    // The outputs are zeroed first, so every false return leaves age and month at 0.
    age = 0;
    month = 0;
    if (!date1.date().isValid() || !date2.date().isValid()) // wall-clock fields, as everywhere here
        return false;
    const QDate d1 = date1.date(), d2 = date2.date();
    int year2 = d2.year(), month2 = d2.month(), day2 = d2.day();
    // In type 0, a month counts only once date2's day reaches date1's day. For example, date1 on
    // day 15 and date2 ten years on in the same month on day 14: month2 drops by one, months
    // becomes -1, and the result is 9 years 11 months.
    if (ageType == 0) {
        if (d1.day() > day2)
            --month2;
    } else {
        // The last day of a month counts as day 0 of the next one.
        const QDate firstOfNext = QDate(year2, month2, 1).addMonths(1);
        // Only the month's last day at exactly midnight moves. For example, the last day of April
        // becomes day 0 of May, and a date crossing the year end moves to January of the next
        // year.
        if (d2 == firstOfNext.addDays(-1) && date2.time() == QTime(0, 0)) {
            day2 = 0;
            year2 = firstOfNext.year();
            month2 = firstOfNext.month();
        }
        // Here the month counts one day earlier. With the same day-15 and day-14 example, 15 > 15
        // fails, so the result is 10 years 0 months.
        if (d1.day() > day2 + 1)
            --month2;
    }
    int months = month2 - d1.month();
    int years = year2 - d1.year();
    // After the adjustments, months lie between -12 and 11, and a negative count borrows one year.
    if (months >= -12 && months <= -1) {
        --years;
        months += 12;
    }
    // A date1 later than date2 gives a negative year count and fails.
    if (years < 0)
        return false;
    age = years;
    month = months;
    return true;
}

// ---- parts ----

int TplDateEdit::gengoYear()
{
    // Every part getter validates first, so its cached value matches the text on screen. On a
    // refusal it returns the last good value, after the message is shown and the focus is moved.
    validateInput();
    return m_gengoYear;
}
int TplDateEdit::year()
{
    validateInput();
    return m_year;
}
int TplDateEdit::month()
{
    validateInput();
    return m_month;
}
int TplDateEdit::day()
{
    validateInput();
    return m_day;
}
int TplDateEdit::hour()
{
    validateInput();
    return m_hour;
}
int TplDateEdit::minute()
{
    validateInput();
    return m_minute;
}
int TplDateEdit::second()
{
    validateInput();
    return m_second;
}
QString TplDateEdit::gengoStr()
{
    validateInput();
    return m_gengoStr;
}
QString TplDateEdit::gengoYearStr()
{
    validateInput();
    return m_gengoYearStr;
}
QString TplDateEdit::yearStr()
{
    validateInput();
    return m_yearStr;
}
QString TplDateEdit::monthStr()
{
    validateInput();
    return m_monthStr;
}
QString TplDateEdit::dayStr()
{
    validateInput();
    return m_dayStr;
}
QString TplDateEdit::ampmStr()
{
    validateInput();
    return m_ampmStr;
}
QString TplDateEdit::hourStr()
{
    validateInput();
    return m_hourStr;
}
QString TplDateEdit::minuteStr()
{
    validateInput();
    return m_minuteStr;
}
QString TplDateEdit::secondStr()
{
    validateInput();
    return m_secondStr;
}

// ---- properties ----

void TplDateEdit::setEditStyle(TplDateEditStyle style)
{
    if (style == m_editStyle)
        return;
    m_editStyle = style;
    // A new style changes which fields show, so the entry is cleared instead of kept.
    arrangeControls(true);
}

void TplDateEdit::setEditGengo(bool on)
{
    if (on == m_editGengo)
        return;
    m_editGengo = on;
    // Era years cannot show without the era combo, so they are switched off with it.
    if (!on)
        m_gengo = false;
    // The layout changes without clearing, and the stored value is then written again in the new
    // form.
    arrangeControls(false);
    showDateTime();
}

void TplDateEdit::setEditAmpm(bool on)
{
    if (on == m_editAmpm)
        return;
    m_editAmpm = on;
    arrangeControls(false);
    showDateTime();
}

void TplDateEdit::setGengo(bool on)
{
    // Era years need era editing on; with it off, the request is treated as false.
    const bool value = m_editGengo && on;
    if (value == m_gengo)
        return;
    m_gengo = value;
    if (!isEmpty()) // an empty entry has nothing to show again (and a form may set this first)
        validateInput(); // shows the value again in the new form
}

void TplDateEdit::setYeardigit(TplYeardigitSet digits)
{
    if (digits == m_yeardigit)
        return;
    m_yeardigit = digits;
    // The year field's width and length limit change, and the year is then written again in two or
    // four digits.
    arrangeControls(false);
    showDateTime();
}

void TplDateEdit::setSpaceWidth(int width)
{
    if (width == m_spaceWidth)
        return;
    m_spaceWidth = width;
    arrangeControls(false);
}

QString TplDateEdit::label(int index) const
{
    const TplDateEditLabel *cells[] = {m_yearLabel, m_monthLabel,  m_dayLabel,
                                       m_hourLabel, m_minuteLabel, m_secondLabel};
    // Indexes 1 to 6 run from year to second; any other index gives an empty string.
    return index >= 1 && index <= 6 ? cells[index - 1]->text() : QString();
}

void TplDateEdit::setLabel(int index, const QString &text)
{
    TplDateEditLabel *cells[] = {m_yearLabel, m_monthLabel, m_dayLabel, m_hourLabel, m_minuteLabel, m_secondLabel};
    if (index < 1 || index > 6)
        return;
    cells[index - 1]->setText(text);
    // Each cell's width follows its text, so the row is laid out again.
    arrangeControls(false);
}

void TplDateEdit::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    updateColors();
}

void TplDateEdit::setDisableColor(const QColor &color)
{
    if (color == m_disableColor)
        return;
    m_disableColor = color;
    updateColors();
}

void TplDateEdit::setDisableFontColor(const QColor &color)
{
    if (color == m_disableFontColor)
        return;
    m_disableFontColor = color;
    updateColors();
}

void TplDateEdit::setTabStop(bool on)
{
    m_tabStop = on;
    // Takes effect at once; while the control holds the focus, the fields stay in the Tab order.
    applyTabStops(m_focused);
}

// ---- colours and focus ----

void TplDateEdit::paintChild(QWidget *child, const QColor &background, const QColor &text)
{
    QPalette p = child->palette();
    // All three colour groups are set, so the colour holds whether the window is active, inactive
    // or disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (QPalette::ColorRole role : {QPalette::Base, QPalette::Button, QPalette::Window})
            p.setColor(group, role, background);
        for (QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText})
            p.setColor(group, role, text);
    }
    child->setPalette(p);
}

void TplDateEdit::updateColors()
{
    const bool enabled = isEnabled();
    // The combos are set to follow the control's own enabled state.
    m_gengoCombo->setEnabled(enabled);
    m_ampmCombo->setEnabled(enabled);
    const QColor background = enabled ? m_color : m_disableColor;
    // When enabled, the text uses the control's own active window-text colour.
    const QColor text = enabled ? palette().color(QPalette::Active, QPalette::WindowText) : m_disableFontColor;
    // A field that has the focus keeps the focus colour.
    for (QWidget *child :
         {static_cast<QWidget *>(m_gengoCombo), static_cast<QWidget *>(m_yearEdit), static_cast<QWidget *>(m_monthEdit),
          static_cast<QWidget *>(m_dayEdit), static_cast<QWidget *>(m_hourEdit), static_cast<QWidget *>(m_minuteEdit),
          static_cast<QWidget *>(m_secondEdit)})
        paintChild(child, enabled && child->hasFocus() ? m_focusedColor : background, text);
}

void TplDateEdit::applyTabStops(bool inside)
{
    // StrongFocus lets Tab reach the fields. ClickFocus keeps them out of the Tab order but still
    // lets a click enter them.
    const Qt::FocusPolicy policy = m_tabStop || inside ? Qt::StrongFocus : Qt::ClickFocus;
    for (QWidget *child : fields())
        child->setFocusPolicy(policy);
}

void TplDateEdit::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Colours depend on the enabled state, and every size depends on the font, so each change
    // re-applies the matching part.
    if (event->type() == QEvent::EnabledChange)
        updateColors();
    else if (event->type() == QEvent::FontChange)
        arrangeControls(false);
}

bool TplDateEdit::event(QEvent *event)
{
    // A screen reader meets the fields one by one: each speaks with the name the form gave
    // the whole control and its own caption ("生年月日 年").
    if (event->type() == QEvent::Polish && !accessibleName().isEmpty()) {
        const QString whole = accessibleName() + u' ';
        m_gengoCombo->setAccessibleName(whole + QStringLiteral("元号"));
        m_ampmCombo->setAccessibleName(whole + QStringLiteral("午前午後"));
        const std::pair<QWidget *, TplDateEditLabel *> captioned[] = {
            {m_yearEdit, m_yearLabel}, {m_monthEdit, m_monthLabel},   {m_dayEdit, m_dayLabel},
            {m_hourEdit, m_hourLabel}, {m_minuteEdit, m_minuteLabel}, {m_secondEdit, m_secondLabel}};
        for (const auto &[field, caption] : captioned)
            field->setAccessibleName(whole + caption->text());
    }
    return QWidget::event(event);
}

void TplDateEdit::onFocusChanged(QWidget *old, QWidget *now)
{
    const bool wasIn = old && isAncestorOf(old);
    const bool isIn = now && isAncestorOf(now);
    // entered() fires once, when the focus first arrives in any child, and not again while it
    // moves between children.
    if (isIn && !m_inside) {
        m_inside = true;
        emit entered();
    } else if (wasIn && !isIn && now && now->window() == window()) {
        m_inside = false;
        leaveControl();
    }
}

void TplDateEdit::leaveControl()
{
    // A handler that read the value and had it refused leaves the focus on the field: the
    // exit check would only show the same problem again.
    const int refusals = m_refusals;
    // exited() fires before the exit check, so a handler can still read and refuse the value.
    emit exited();
    if (m_refusals != refusals)
        return;
    if (m_exitCheck && !validateInput())
        return; // shown, and the focus is back on the field
    // Reached only when leaving is allowed. After a refusal, the tab stops and m_focused stay as
    // they are, because the focus is back inside.
    applyTabStops(false);
    m_focused = false;
}

// ---- child events ----

bool TplDateEdit::eventFilter(QObject *watched, QEvent *event)
{
    // In an open list, Enter picks the highlighted row, closes the list and, with m_enterNext,
    // moves on (or back with Shift). Every other event to a view is passed on.
    for (QComboBox *combo : {m_gengoCombo, m_ampmCombo}) {
        if (watched != combo->view())
            continue;
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                combo->setCurrentIndex(combo->view()->currentIndex().row());
                combo->hidePopup();
                if (m_enterNext)
                    focusNextPrevChild(!(key->modifiers() & Qt::ShiftModifier));
                return true;
            }
        }
        return false;
    }

    auto *child = qobject_cast<QWidget *>(watched);
    // Events for anything that is not a field are handled by the base class.
    if (!child || !fields().contains(child))
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        // Control keys are tried first; character keys are tried only when childKeyDown did not
        // consume the key.
        return childKeyDown(child, key) || childKeyPress(child, key);
    }
    case QEvent::InputMethod: {
        // The fields take digits only, whatever an input method composes.
        auto *input = static_cast<QInputMethodEvent *>(event);
        auto *field = qobject_cast<QLineEdit *>(child);
        QString digits;
        // The commit string passes through toHalfWidth, and only 0 to 9 are kept. The event is
        // always consumed, so nothing composed reaches a field directly, and a combo gets nothing
        // at all.
        for (QChar c : toHalfWidth(input->commitString()))
            if (c >= u'0' && c <= u'9')
                digits += c;
        if (field && !digits.isEmpty())
            field->insert(digits);
        return true;
    }
    case QEvent::FocusIn:
        // Gaining the focus opens the tab stops and paints only this field in the focus colour.
        if (!isPassingReason(static_cast<QFocusEvent *>(event)->reason())) {
            applyTabStops(true);
            paintChild(child, m_focusedColor, palette().color(QPalette::Active, QPalette::WindowText));
            m_focused = true;
        }
        return false;
    case QEvent::FocusOut:
        // Repaints every field so the focus colour leaves the one that lost the focus.
        if (!isPassingReason(static_cast<QFocusEvent *>(event)->reason()))
            updateColors();
        return false;
    case QEvent::MouseButtonRelease:
        // Line edits report clicks here; combos report them through activated.
        if (qobject_cast<QLineEdit *>(child))
            emit clicked(child);
        return false;
    default:
        return false;
    }
}

bool TplDateEdit::childKeyDown(QWidget *child, QKeyEvent *key)
{
    const int code = key->key();
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    // Plain Tab and Shift+Tab are not handled here, so the window moves the focus; only Ctrl+Tab
    // is handled below.
    if ((code == Qt::Key_Tab || code == Qt::Key_Backtab) && !ctrl)
        return false; // the window's focus traversal takes it
    // The handler gets the event unaccepted and consumes it by accepting it. Otherwise the flag is
    // restored before the built-in handling.
    key->setAccepted(false);
    emit keyDown(child, key);
    if (key->isAccepted())
        return true;
    key->setAccepted(true);

    auto *combo = qobject_cast<QComboBox *>(child);
    switch (code) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!m_enterNext)
            return false;
        focusNextPrevChild(!(key->modifiers() & Qt::ShiftModifier));
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: // with Ctrl: round the fields of this control
        moveWithin(child, code == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
        return true;
    case Qt::Key_Down:
        // Down does nothing in a digit field. In a combo, it opens the list only with
        // m_dropDownKey; otherwise the combo's own handling runs.
        if (!combo)
            return true;
        if (!m_dropDownKey)
            return false;
        combo->showPopup();
        return true;
    case Qt::Key_Delete:
        if (!combo)
            return false;
        combo->setCurrentIndex(-1); // raises changed() when an item was chosen
        return true;
    default:
        return false;
    }
}

bool TplDateEdit::childKeyPress(QWidget *child, QKeyEvent *key)
{
    const QString text = key->text();
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
        return false;
    // Keys with no text, Delete and the DEL character are left to the field.
    if (text.isEmpty() || key->key() == Qt::Key_Delete || text.at(0).unicode() == 0x7f)
        return false;
    // Same handshake as in childKeyDown: accepting the event in the handler consumes it.
    key->setAccepted(false);
    emit keyPressed(child, key);
    if (key->isAccepted())
        return true;
    key->setAccepted(true);
    const QChar c = text.at(0);
    if (c == u'\t' || c == u'\r' || c == u'\n' || c == u'\b' || c == u'\x1b')
        return false; // Tab, Enter and Esc belong to the window, Backspace to the field
    const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    // Only plain digits reach a line edit; every other character is swallowed, as is every typed
    // character in a combo. For example, "a" in the year field returns true and is dropped, while
    // "5" returns false and is typed.
    return !(qobject_cast<QLineEdit *>(child) && plain && c >= u'0' && c <= u'9');
}

void TplDateEdit::moveWithin(QWidget *child, bool forward)
{
    const QList<QWidget *> list = fields();
    const qsizetype count = list.size();
    // A widget that is not in the list gives -1, so moving forward starts at the era combo.
    qsizetype i = list.indexOf(child);
    for (qsizetype step = 0; step < count; ++step) {
        // Moving backward adds count - 1 to avoid a negative remainder. For example, with 8
        // fields, stepping back from the era combo (index 0) reaches the second field (index 7).
        // Hidden or disabled fields are skipped, and after one full round with none available, the
        // focus stays put.
        i = (i + (forward ? 1 : count - 1)) % count;
        if (!list[i]->isHidden() && list[i]->isEnabled()) {
            list[i]->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}
