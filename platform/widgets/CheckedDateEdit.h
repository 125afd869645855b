#pragma once

#include <QDate>
#include <QWidget>

class QCheckBox;
class QDateEdit;

// A date picker with a check box in front, which says whether a date is given at all (an
// optional date such as a planned end). The picker stays usable while the box is clear;
// readers ask isChecked() before they take the date.
class TCheckedDateEdit : public QWidget {
    Q_OBJECT
public:
    explicit TCheckedDateEdit(QWidget *parent = nullptr);

    bool isChecked() const;
    void setChecked(bool on);
    QDate date() const;
    void setDate(const QDate &date);
    void setDisplayFormat(const QString &format);

    QCheckBox *checkBox() const { return m_check; }
    QDateEdit *dateEdit() const { return m_date; }

signals:
    // The date or the check box changed.
    void changed();

protected:
    bool event(QEvent *event) override;

private:
    QCheckBox *m_check;
    QDateEdit *m_date;
};
