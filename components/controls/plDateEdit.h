#pragma once

#include "components/controls/DateEntryCheck.h"

#include <QColor>
#include <QDateTime>
#include <QWidget>
#include <optional>

class QComboBox;
class QKeyEvent;
class QLineEdit;
class TplDateEdit;

// Caption cell behind each field of a TplDateEdit ("年", "月", ...).
class TplDateEditLabel : public QWidget {
    Q_OBJECT
public:
    TplDateEditLabel(TplDateEdit *plDate, const QString &text, QWidget *parent);

    QString text() const { return m_text; }
    void setText(const QString &text);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TplDateEdit *m_plDate; // the owning entry; draws the edge while set
    QString m_text;
    QColor m_color;
};

// Date and time entry: an era list (or 西暦) with year, month and day fields, an optional
// 午前/午後 list with hour, minute and second fields, each followed by its caption cell.
// Reading the value checks what was typed (CheckDateEntry); a problem is shown in a message
// box headed dialogCaption(), the focus goes to the field concerned and the reading answers
// nothing, so the caller's action stops without a further message.
//
// Values are wall-clock date and time (time spec UTC carries the fields, as the database
// layer returns them). The empty entry reads as baseDate() - 1 day (1872-12-31); time-only
// styles read the time on day 0 (DateEntry::kTimeDay), date-only styles midnight of the day.
class TplDateEdit : public QWidget {
    Q_OBJECT
    Q_PROPERTY(TplDateEditStyle editStyle READ editStyle WRITE setEditStyle)
    Q_PROPERTY(bool editGengo READ editGengo WRITE setEditGengo)
    Q_PROPERTY(bool editAmpm READ editAmpm WRITE setEditAmpm)
    Q_PROPERTY(bool gengo READ gengo WRITE setGengo)
    Q_PROPERTY(TplYeardigitSet yeardigit READ yeardigit WRITE setYeardigit)
    Q_PROPERTY(int spaceWidth READ spaceWidth WRITE setSpaceWidth)
    Q_PROPERTY(QString labelYear READ labelYear WRITE setLabelYear)
    Q_PROPERTY(QString labelMonth READ labelMonth WRITE setLabelMonth)
    Q_PROPERTY(QString labelDay READ labelDay WRITE setLabelDay)
    Q_PROPERTY(QString labelHour READ labelHour WRITE setLabelHour)
    Q_PROPERTY(QString labelMinute READ labelMinute WRITE setLabelMinute)
    Q_PROPERTY(QString labelSecond READ labelSecond WRITE setLabelSecond)
    Q_PROPERTY(bool autoSelect READ autoSelect WRITE setAutoSelect)
    Q_PROPERTY(bool canEmpty READ canEmpty WRITE setCanEmpty)
    Q_PROPERTY(bool dropDownKey READ dropDownKey WRITE setDropDownKey)
    Q_PROPERTY(bool enterNext READ enterNext WRITE setEnterNext)
    Q_PROPERTY(bool exitCheck READ exitCheck WRITE setExitCheck)
    Q_PROPERTY(bool displayError READ displayError WRITE setDisplayError)
    Q_PROPERTY(QColor color READ color WRITE setColor)
    Q_PROPERTY(QColor focusedColor READ focusedColor WRITE setFocusedColor)
    Q_PROPERTY(QColor disableColor READ disableColor WRITE setDisableColor)
    Q_PROPERTY(QColor disableFontColor READ disableFontColor WRITE setDisableFontColor)
    Q_PROPERTY(QString dialogCaption READ dialogCaption WRITE setDialogCaption)
    Q_PROPERTY(bool tabStop READ tabStop WRITE setTabStop)

public:
    enum TplDateEditStyle {
        desYearMonthDayHMS,
        desYearMonthDayHM,
        desYearMonthDayH,
        desYearMonthDay,
        desYearMonth,
        desYear,
        desHourMinuteSecond,
        desHourMinute,
        desHour,
    };
    Q_ENUM(TplDateEditStyle)
    enum TplYeardigitSet { yddigit2, yddigit4 };
    Q_ENUM(TplYeardigitSet)
    enum TplDateEditError {
        derAllEmpty = DateEntryError::AllEmpty,
        derYearEmpty = DateEntryError::YearEmpty,
        derMonthEmpty = DateEntryError::MonthEmpty,
        derDayEmpty = DateEntryError::DayEmpty,
        derAMPMEmpty = DateEntryError::AmpmEmpty,
        derHourEmpty = DateEntryError::HourEmpty,
        derMinuteEmpty = DateEntryError::MinuteEmpty,
        derSecondEmpty = DateEntryError::SecondEmpty,
        derBeforeBaseDate = DateEntryError::BeforeBaseDate,
        derDateTimeError = DateEntryError::DateTimeError,
        derDateError = DateEntryError::DateError,
        derTimeError = DateEntryError::TimeError,
        derSetDateTimeError = DateEntryError::SetDateTimeError,
        derSetDateError = DateEntryError::SetDateError, // never produced
        derSetTimeError = DateEntryError::SetTimeError, // never produced
        derChangeGengo = DateEntryError::ChangeGengo,
    };
    Q_DECLARE_FLAGS(TplDateEditErrors, TplDateEditError)
    Q_FLAG(TplDateEditErrors)

    explicit TplDateEdit(QWidget *parent = nullptr);
    ~TplDateEdit() override;

    // Validates; answers nothing after showing the problem.
    std::optional<QDateTime> dateTime();
    // Fills the fields from the value's wall-clock date and time. A value before
    // baseDate(), one without a date and, in styles with a date, day 0 (DateEntry::kTimeDay)
    // empty the entry.
    void setDateTime(const QDateTime &value);
    std::optional<QDate> date();
    void setDate(const QDate &value) { setDateTime(QDateTime(value, QTime(0, 0), Qt::UTC)); }
    bool isEmpty() const; // all fields empty; does not validate
    void setEditEmpty();
    QDateTime baseDate() const;
    TplDateEditErrors errorKinds() const { return m_errorKinds; }
    bool focused() const { return m_focused; } // the focus is in one of the fields

    // Full years and months from date1 to date2. ageType 0: a month counts once its day is
    // reached; otherwise the last day of a month counts as day 0 of the next one.
    static bool getAge(const QDateTime &date1, const QDateTime &date2, int ageType, int &age, int &month);

    // Parts of the last valid value; each reading validates first (a problem is shown, and
    // the part of the last valid value is answered).
    int gengoYear();
    int year();
    int month();
    int day();
    int hour();
    int minute();
    int second();
    QString gengoStr();
    QString gengoYearStr();
    QString yearStr();
    QString monthStr();
    QString dayStr();
    QString ampmStr();
    QString hourStr();
    QString minuteStr();
    QString secondStr();

    QComboBox *gengoCombo() const { return m_gengoCombo; }
    QComboBox *ampmCombo() const { return m_ampmCombo; }
    QLineEdit *yearEdit() const { return m_yearEdit; }
    QLineEdit *monthEdit() const { return m_monthEdit; }
    QLineEdit *dayEdit() const { return m_dayEdit; }
    QLineEdit *hourEdit() const { return m_hourEdit; }
    QLineEdit *minuteEdit() const { return m_minuteEdit; }
    QLineEdit *secondEdit() const { return m_secondEdit; }
    TplDateEditLabel *yearLabel() const { return m_yearLabel; }
    TplDateEditLabel *monthLabel() const { return m_monthLabel; }
    TplDateEditLabel *dayLabel() const { return m_dayLabel; }
    TplDateEditLabel *hourLabel() const { return m_hourLabel; }
    TplDateEditLabel *minuteLabel() const { return m_minuteLabel; }
    TplDateEditLabel *secondLabel() const { return m_secondLabel; }

    TplDateEditStyle editStyle() const { return m_editStyle; }
    void setEditStyle(TplDateEditStyle style);
    bool editGengo() const { return m_editGengo; }
    void setEditGengo(bool on);
    bool editAmpm() const { return m_editAmpm; }
    void setEditAmpm(bool on);
    bool gengo() const { return m_gengo; } // show the year as an era year
    void setGengo(bool on);
    TplYeardigitSet yeardigit() const { return m_yeardigit; }
    void setYeardigit(TplYeardigitSet digits);
    int spaceWidth() const { return m_spaceWidth; } // gap before the time; negative: second row
    void setSpaceWidth(int width);
    QString label(int index) const; // 1 year ... 6 second
    void setLabel(int index, const QString &text);
    QString labelYear() const { return label(1); }
    void setLabelYear(const QString &text) { setLabel(1, text); }
    QString labelMonth() const { return label(2); }
    void setLabelMonth(const QString &text) { setLabel(2, text); }
    QString labelDay() const { return label(3); }
    void setLabelDay(const QString &text) { setLabel(3, text); }
    QString labelHour() const { return label(4); }
    void setLabelHour(const QString &text) { setLabel(4, text); }
    QString labelMinute() const { return label(5); }
    void setLabelMinute(const QString &text) { setLabel(5, text); }
    QString labelSecond() const { return label(6); }
    void setLabelSecond(const QString &text) { setLabel(6, text); }
    bool autoSelect() const { return m_autoSelect; }
    void setAutoSelect(bool on) { m_autoSelect = on; }
    bool canEmpty() const { return m_canEmpty; }
    void setCanEmpty(bool on) { m_canEmpty = on; }
    bool dropDownKey() const { return m_dropDownKey; }
    void setDropDownKey(bool on) { m_dropDownKey = on; }
    bool enterNext() const { return m_enterNext; }
    void setEnterNext(bool on) { m_enterNext = on; }
    bool exitCheck() const { return m_exitCheck; }
    void setExitCheck(bool on) { m_exitCheck = on; }
    bool displayError() const { return m_displayError; }
    void setDisplayError(bool on) { m_displayError = on; }
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    QColor focusedColor() const { return m_focusedColor; }
    void setFocusedColor(const QColor &color) { m_focusedColor = color; }
    QColor disableColor() const { return m_disableColor; }
    void setDisableColor(const QColor &color);
    QColor disableFontColor() const { return m_disableFontColor; }
    void setDisableFontColor(const QColor &color);
    QString dialogCaption() const { return m_dialogCaption; }
    void setDialogCaption(const QString &caption) { m_dialogCaption = caption; }
    bool tabStop() const { return m_tabStop; }
    void setTabStop(bool on);

signals:
    // Raised for the child fields with the child as sender. A handler of a key signal that
    // accepts the event takes the key: the control drops it.
    void changed(QWidget *sender);
    void clicked(QWidget *sender);
    void keyDown(QWidget *sender, QKeyEvent *event);
    void keyPressed(QWidget *sender, QKeyEvent *event);
    void entered();
    void exited();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    QComboBox *makeCombo(const QStringList &items, const QString &name);
    QLineEdit *makeField(const QString &name);
    TplDateEditLabel *makeLabel(const QString &text);
    QList<QWidget *> fields() const; // the eight children in focus order
    QWidget *firstField() const; // the first shown of era list, year, AM/PM list, hour
    void arrangeControls(bool empty);
    void showDateTime();
    TDateEntryFields fieldTexts() const;
    bool validateInput(); // false: the problem is shown and the focus is on its field
    void showInputError(const TDateEntryCheck &check);
    void updateColors();
    void paintChild(QWidget *child, const QColor &background, const QColor &text);
    void applyTabStops(bool inside);
    void onFocusChanged(QWidget *old, QWidget *now);
    void leaveControl();
    bool childKeyDown(QWidget *child, QKeyEvent *event);
    bool childKeyPress(QWidget *child, QKeyEvent *event);
    void moveWithin(QWidget *child, bool forward);

    QDateTime m_dateTime;
    bool m_gengo = true;
    bool m_canEmpty = true;
    bool m_autoSelect = true;
    QString m_gengoStr;
    int m_gengoYear = 0;
    QString m_gengoYearStr;
    QString m_ampmStr;
    int m_year = 0, m_month = 0, m_day = 0, m_hour = 0, m_minute = 0, m_second = 0;
    QString m_yearStr, m_monthStr, m_dayStr, m_hourStr, m_minuteStr, m_secondStr;
    TplYeardigitSet m_yeardigit = yddigit4;
    QColor m_focusedColor = QColor(0x00, 0xFF, 0xFF); // aqua
    QColor m_disableFontColor = Qt::white;
    QColor m_disableColor = QColor(0x80, 0x80, 0x80);
    QColor m_color = Qt::white;
    QComboBox *m_gengoCombo = nullptr;
    QLineEdit *m_yearEdit = nullptr;
    TplDateEditLabel *m_yearLabel = nullptr;
    QLineEdit *m_monthEdit = nullptr;
    TplDateEditLabel *m_monthLabel = nullptr;
    QLineEdit *m_dayEdit = nullptr;
    TplDateEditLabel *m_dayLabel = nullptr;
    QComboBox *m_ampmCombo = nullptr;
    QLineEdit *m_hourEdit = nullptr;
    TplDateEditLabel *m_hourLabel = nullptr;
    QLineEdit *m_minuteEdit = nullptr;
    TplDateEditLabel *m_minuteLabel = nullptr;
    QLineEdit *m_secondEdit = nullptr;
    TplDateEditLabel *m_secondLabel = nullptr;
    int m_spaceWidth = 7;
    bool m_editGengo = true;
    bool m_editAmpm = false;
    bool m_enterNext = true;
    bool m_exitCheck = false;
    bool m_displayError = true;
    bool m_dropDownKey = true;
    QString m_dialogCaption = QStringLiteral("日付時刻入力");
    TplDateEditStyle m_editStyle = desYearMonthDay;
    bool m_tabStop = true;
    TplDateEditErrors m_errorKinds;
    bool m_focused = false;
    bool m_inside = false; // entered() was raised, exited() not yet
    int m_refusals = 0; // problems shown so far
    int m_singleHeight = 0;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TplDateEdit::TplDateEditErrors)
