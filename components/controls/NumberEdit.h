#pragma once

#include <QClipboard>
#include <QLineEdit>
#include <optional>

// Numeric entry field. Only the characters of a number get in, value() follows the text
// while the user types, and on leaving the field the text is rewritten in its canonical
// form (rounded to figure() decimals, clamped, grouped, padded). Numbers use the system
// locale's decimal and thousands separators; hexadecimal mode uses 0-9 and A-F.
class TNumberEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(bool comma READ comma WRITE setComma)
    Q_PROPERTY(int figure READ figure WRITE setFigure)
    Q_PROPERTY(bool fixed READ fixed WRITE setFixed)
    Q_PROPERTY(bool limit READ limit WRITE setLimit)
    Q_PROPERTY(TLimitOptions limitOptions READ limitOptions WRITE setLimitOptions)
    Q_PROPERTY(double max READ max WRITE setMax)
    Q_PROPERTY(double min READ min WRITE setMin)
    Q_PROPERTY(int maxIntLength READ maxIntLength WRITE setMaxIntLength)
    Q_PROPERTY(TRoundMode roundMode READ roundMode WRITE setRoundMode)
    Q_PROPERTY(TNumberType numberType READ numberType WRITE setNumberType)
    Q_PROPERTY(bool validMinus READ validMinus WRITE setValidMinus)
    Q_PROPERTY(bool zeroVisible READ zeroVisible WRITE setZeroVisible)
    Q_PROPERTY(bool autoSelect READ autoSelect WRITE setAutoSelect)
    Q_PROPERTY(double value READ value WRITE setValue)

public:
    enum TRoundMode { rmDown, rmRound, rmUp };
    Q_ENUM(TRoundMode)
    enum TNumberType { ntDecimal, ntHex };
    Q_ENUM(TNumberType)
    enum TLimitOption { loMax = 0x1, loMin = 0x2 };
    Q_DECLARE_FLAGS(TLimitOptions, TLimitOption)
    Q_FLAG(TLimitOptions)

    explicit TNumberEdit(QWidget *parent = nullptr);

    long double value() const { return m_value; }
    void setValue(long double value);
    qint64 asInt64() const; // value made whole by roundMode()
    void setAsInt64(qint64 value) { setValue(static_cast<long double>(value)); }
    int asInteger() const; // asInt64() clamped to 32 bits
    void setAsInteger(int value) { setValue(value); }
    int intValue() const { return asInteger(); }
    QString asText() const; // shortest text of the value, or its hexadecimal digits
    QString formattedText(); // the display text; like every display, it sets value()

    bool comma() const { return m_comma; }
    void setComma(bool on);
    int figure() const { return m_figure; } // decimals kept; -1 keeps them all
    void setFigure(int figure);
    bool fixed() const { return m_fixed; } // always show exactly figure() decimals
    void setFixed(bool on);
    bool limit() const { return m_limit; }
    void setLimit(bool on);
    TLimitOptions limitOptions() const { return m_limitOptions; }
    void setLimitOptions(TLimitOptions options);
    long double max() const { return m_max; }
    void setMax(long double max);
    long double min() const { return m_min; }
    void setMin(long double min);
    int maxIntLength() const { return m_maxIntLength; } // integer digits that can be typed; 0 = any
    void setMaxIntLength(int length) { m_maxIntLength = length; }
    TRoundMode roundMode() const { return m_roundMode; }
    void setRoundMode(TRoundMode mode) { m_roundMode = mode; }
    TNumberType numberType() const { return m_numberType; }
    void setNumberType(TNumberType type);
    bool validMinus() const { return m_validMinus; } // hexadecimal mode takes a minus sign
    void setValidMinus(bool on);
    bool zeroVisible() const { return m_zeroVisible; }
    void setZeroVisible(bool on);
    bool autoSelect() const { return m_autoSelect; }
    void setAutoSelect(bool on) { m_autoSelect = on; }

signals:
    void changed(); // after every change of the text, with value() already current
    void entered();
    void exited(); // the text and value() are final

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void processChange();
    std::optional<long double> textToValue(const QString &text) const;
    QString roundDecimals(QString text, int digits) const;
    qint64 roundedInt64(long double value) const;
    QString formatValueText();
    void showValue();
    void clampValue();
    bool isValidKey(QChar ch, bool ctrl) const;
    void signKey(QChar sign);
    void pasteNumber(QClipboard::Mode mode);
    void typeCharacter(QKeyEvent *event);

    bool m_changeSave = false;
    bool m_validMinus = false;
    bool m_comma = false;
    int m_figure = -1;
    bool m_fixed = false;
    bool m_keyin = false;
    bool m_limit = false;
    TLimitOptions m_limitOptions = TLimitOptions(loMax) | loMin;
    long double m_max = 0;
    int m_maxIntLength = 0;
    long double m_min = 0;
    TRoundMode m_roundMode = rmDown;
    long double m_value = 0;
    TNumberType m_numberType = ntDecimal;
    bool m_zeroVisible = true;
    bool m_autoSelect = true;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TNumberEdit::TLimitOptions)
