/*
 * Implements a line edit that holds a long double and shows it as decimal or hexadecimal text.
 * Typed keys, input-method text and pastes are filtered before they change the text; each change
 * then reaches processChange, which reads it back into m_value and, with commas on, regroups the
 * digits while typing. Leaving the field, and most setters, reformat through formatValueText,
 * which clamps, rounds and adds grouping, fixed decimals or padding, then stores the shown value
 * back. m_changeSave, set through FlagGuard, lets processChange skip text the widget writes
 * itself. Separators come from the system locale, read once per run.
 */
#include "components/controls/NumberEdit.h"

#include "platform/core/DbError.h"
#include "platform/core/HalfWidth.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

// The separators of the system locale, read once: a number typed under one setting must
// read the same for the whole run.
struct Separators {
    QChar decimal;
    QChar thousands;
};

const Separators &separators()
{
    // Only the first character of each separator is kept; an empty one falls back to '.' or ','.
    static const Separators s = [] {
        const QLocale locale = QLocale::system();
        const QString d = locale.decimalPoint(), g = locale.groupSeparator();
        return Separators{d.isEmpty() ? QChar(u'.') : d.at(0), g.isEmpty() ? QChar(u',') : g.at(0)};
    }();
    return s;
}

QChar decimalSeparator()
{
    return separators().decimal;
}
QChar thousandsSeparator()
{
    return separators().thousands;
}

bool isAsciiDigit(QChar c)
{
    // ASCII digits only; inputMethodEvent converts full-width input with toHalfWidth before it
    // gets here.
    return c >= u'0' && c <= u'9';
}
bool isHexDigit(QChar c)
{
    return isAsciiDigit(c) || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}
bool isSign(QChar c)
{
    return c == u'-' || c == u'+';
}
bool startsWithSign(const QString &s)
{
    return !s.isEmpty() && isSign(s.front());
}

// Thousands separators and control characters carry no value.
QString withoutSeparators(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // Characters below 32, such as tab, are dropped too: "1,234\t" reads "1234" with ',' grouping.
    for (QChar c : text)
        if (c != thousandsSeparator() && c.unicode() >= 32)
            out += c;
    return out;
}

std::optional<qint64> parseInt64(QString text)
{
    // from_chars takes no leading plus, so it is stripped; a minus stays.
    if (text.startsWith(u'+'))
        text.remove(0, 1);
    const std::string s = text.toStdString();
    qint64 v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be one integer within 64 bits: "12a", "" and "99999999999999999999" give
    // no value.
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size())
        return std::nullopt;
    return v;
}

// Reads up to maxDigits significant hexadecimal digits.
std::optional<quint64> parseHex(const QString &text, int maxDigits)
{
    if (text.isEmpty())
        return std::nullopt;
    quint64 v = 0;
    int significant = 0;
    for (QChar c : text) {
        if (!isHexDigit(c))
            return std::nullopt;
        const int d = isAsciiDigit(c) ? c.unicode() - '0' : (c.toUpper().unicode() - 'A' + 10);
        // Leading zeros are not counted, so "000000FF" has two significant digits; at most 16
        // significant digits keep v within 64 bits.
        if (v != 0 || d != 0)
            ++significant;
        if (significant > maxDigits)
            return std::nullopt;
        v = v * 16 + static_cast<quint64>(d);
    }
    return v;
}

std::optional<long double> readDecimal(const QString &raw)
{
    QString text = withoutSeparators(raw);
    if (text.isEmpty())
        return 0.0L;
    // Text without the decimal separator is read as a 64-bit integer, so an integer beyond that
    // range is refused.
    if (!text.contains(decimalSeparator())) {
        const auto v = parseInt64(text);
        return v ? std::optional<long double>(static_cast<long double>(*v)) : std::nullopt;
    }
    // A separator without any digit, such as "." or "-.", reads as 0.
    if (!std::any_of(text.cbegin(), text.cend(), isAsciiDigit))
        return 0.0L;
    // from_chars expects '.', so a ',' decimal separator is swapped first: "1,5" reads 1.5.
    text.replace(decimalSeparator(), u'.');
    if (text.startsWith(u'+'))
        text.remove(0, 1);
    const std::string s = text.toStdString();
    long double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size())
        return std::nullopt;
    return v;
}

// The shortest text of a value with up to 15 significant digits; exponent form from 1E15
// on and below 0.0001.
QString shortestText(long double value)
{
    if (value == 0 || !std::isfinite(value))
        return QStringLiteral("0");
    char buf[64];
    // Scientific form with 14 decimals gives exactly 15 significant digits, rounded by to_chars.
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    std::string s(buf, r.ptr); // "-1.23450000000000e+05"
    const bool negative = s.front() == '-';
    if (negative)
        s.erase(0, 1);
    const size_t e = s.find('e');
    const int exponent = std::atoi(s.c_str() + e + 1);
    std::string digits;
    for (size_t i = 0; i < e; ++i)
        if (s[i] != '.')
            digits += s[i];
    // Trailing zeros go: 123450 gives "123450000000000", then digits "12345" with exponent 5.
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    const QString dec(decimalSeparator());
    QString out;
    // Plain form: exponent 5 takes six digits, padding "12345" to "123450"; exponent -4 with
    // digits "12" gives "0.00012".
    if (exponent >= -4 && exponent <= 14) {
        if (exponent >= 0) {
            std::string whole = digits.substr(0, std::min<size_t>(exponent + 1, digits.size()));
            whole.append(exponent + 1 - whole.size(), '0');
            const std::string fraction = digits.size() > size_t(exponent + 1) ? digits.substr(exponent + 1) : "";
            out = QString::fromStdString(whole);
            if (!fraction.empty())
                out += dec + QString::fromStdString(fraction);
        } else {
            out = QStringLiteral("0") + dec + QString(-exponent - 1, u'0') + QString::fromStdString(digits);
        }
    } else {
        // Outside the plain range: digits "15" with exponent -10 give "1.5E-10".
        out = QString(QChar(digits[0]));
        if (digits.size() > 1)
            out += dec + QString::fromStdString(digits.substr(1));
        out += QStringLiteral("E") + QString::number(exponent);
    }
    return negative ? QStringLiteral("-") + out : out;
}

// The same digits as shortestText, never in exponent form: 1.5E-10 -> 0.00000000015.
QString plainText(long double value)
{
    const QString s = shortestText(value);
    const qsizetype e = s.indexOf(u'E');
    if (e < 0)
        return s;
    QString mantissa = s.left(e);
    const int exponent = s.mid(e + 1).toInt();
    const bool negative = mantissa.startsWith(u'-');
    if (negative)
        mantissa.remove(0, 1);
    // Moves the separator by exponent places: "1.5E15" has one decimal, so "15" gains 14 zeros.
    const qsizetype sep = mantissa.indexOf(decimalSeparator());
    const int decimals = sep < 0 ? 0 : int(mantissa.size() - sep - 1);
    mantissa.remove(decimalSeparator());
    const QString out = exponent < 0
        ? QStringLiteral("0") + decimalSeparator() + QString(-exponent - 1, u'0') + mantissa
        : mantissa + QString(exponent - decimals, u'0');
    return negative ? QStringLiteral("-") + out : out;
}

// One more in magnitude: "12" -> "13", "-0" -> "-1", "" -> "1", "-" -> "-1".
QString incrementMagnitude(const QString &part)
{
    const bool negative = part.startsWith(u'-');
    QString digits = startsWithSign(part) ? part.mid(1) : part;
    int i = int(digits.size()) - 1;
    // The carry runs from the right: "99" becomes "00", then gains the leading 1 to give "100".
    for (; i >= 0; --i) {
        if (digits[i] == u'9') {
            digits[i] = u'0';
        } else {
            digits[i] = QChar(digits[i].unicode() + 1);
            break;
        }
    }
    if (i < 0)
        digits.prepend(u'1');
    while (digits.size() > 1 && digits.startsWith(u'0'))
        digits.remove(0, 1);
    return negative ? QStringLiteral("-") + digits : digits;
}

// An integer part written as "#,##0"; a sign in front stays. An empty part counts as 0;
// a part that is no 64-bit integer is left as it stands.
QString groupThousands(const QString &part)
{
    const QString sign = startsWithSign(part) ? part.left(1) : QString();
    const QString rest = part.mid(sign.size());
    // Rejects a second sign after the first, leaving such text unchanged.
    const auto v = rest.isEmpty() ? std::optional<qint64>(0) : parseInt64(rest);
    if (!v || rest.startsWith(u'-') || rest.startsWith(u'+'))
        return part;
    const QString digits = QString::number(*v);
    QString out;
    // A separator goes before every digit whose distance from the end is a multiple of three:
    // "1234567" gives "1,234,567"; QString::number also drops leading zeros, so "007" gives "7".
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += thousandsSeparator();
        out += digits[i];
    }
    return sign + out;
}

// Applies groupThousands to the integer part of a number text.
QString groupIntegerPart(const QString &text)
{
    const qsizetype sep = text.indexOf(decimalSeparator());
    const QString integer = sep < 0 ? text : text.left(sep);
    return groupThousands(integer) + (sep < 0 ? QString() : text.mid(sep));
}

QString hexDigits(quint64 value, int minDigits)
{
    // Upper-case digits, left-padded with zeros to minDigits, never fewer than one.
    return QString::number(value, 16).toUpper().rightJustified(std::max(minDigits, 1), u'0');
}

// Sets a flag for the life of the object, also when a handler throws.
class FlagGuard {
public:
    // The old value comes back on destruction, so a nested guard leaves the flag set for the outer
    // one.
    explicit FlagGuard(bool &flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~FlagGuard() { m_flag = m_old; }
    FlagGuard(const FlagGuard &) = delete;
    FlagGuard &operator=(const FlagGuard &) = delete;

private:
    bool &m_flag;
    bool m_old;
};

} // namespace

TNumberEdit::TNumberEdit(QWidget *parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Numbers need no input method; stray composed text still goes through the key filter.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setAcceptDrops(false); // a drop would bypass the filter
    // Connected before setText, so the first text goes through processChange like any other.
    connect(this, &QLineEdit::textChanged, this, &TNumberEdit::processChange);
    setText(QStringLiteral("0"));
}

// ---- readings ----

std::optional<long double> TNumberEdit::textToValue(const QString &text) const
{
    // An empty text or a lone sign reads as 0.
    if (text.isEmpty() || text == u"-" || text == u"+")
        return 0.0L;
    if (m_numberType == ntDecimal)
        return readDecimal(text);
    if (m_validMinus) {
        const bool negative = text.startsWith(u'-');
        // With a minus allowed, up to 16 hex digits are read as a 64-bit two's complement and the
        // sign applied after: "FFFFFFFFFFFFFFFF" gives -1, "-FF" gives -255.
        const auto v = parseHex(negative ? text.mid(1) : text, 16);
        if (!v)
            return std::nullopt;
        const long double n = static_cast<long double>(static_cast<qint64>(*v));
        return negative ? -n : n;
    }
    const auto v = parseHex(text, 8);
    if (!v)
        return std::nullopt;
    // Without a minus, up to 8 digits are a 32-bit two's complement: "FFFFFFFF" gives -1.
    return static_cast<long double>(static_cast<qint32>(static_cast<quint32>(*v)));
}

QString TNumberEdit::roundDecimals(QString text, int digits) const
{
    if (m_numberType == ntDecimal)
        text = withoutSeparators(text);
    const qsizetype sep = text.indexOf(decimalSeparator());
    // Text without a separator, ending in it, or already short enough is returned unchanged; a
    // negative digits count rounds nothing.
    if (sep < 0 || sep == text.size() - 1 || digits < 0)
        return text;
    QString integer = text.left(sep);
    const QString fraction = text.mid(sep + 1);
    if (fraction.size() <= digits)
        return text;
    QString kept = fraction.left(digits);
    const QString dropped = fraction.mid(digits);
    bool carry = false;
    // rmRound looks only at the first dropped digit, rmUp carries on any nonzero dropped digit,
    // and any other mode cuts the digits off.
    if (m_roundMode == rmRound)
        carry = dropped[0] >= u'5';
    else if (m_roundMode == rmUp)
        carry = std::any_of(dropped.cbegin(), dropped.cend(), [](QChar c) { return c != u'0'; });
    // The carry works on the magnitude with the sign left in the integer part: "1.995" to 2 digits
    // gives "2.00", and with rmRound "-2.5" to 0 digits gives "-3.".
    for (qsizetype i = kept.size() - 1; carry && i >= 0; --i) {
        if (kept[i] == u'9') {
            kept[i] = u'0';
        } else {
            kept[i] = QChar(kept[i].unicode() + 1);
            carry = false;
        }
    }
    if (carry)
        integer = incrementMagnitude(integer);
    return integer + decimalSeparator() + kept;
}

qint64 TNumberEdit::roundedInt64(long double value) const
{
    // Rounding goes through text with m_roundMode, so the result matches the display; 0 digits
    // leave a trailing separator to chop. A value beyond 64 bits saturates: 1E20 gives the qint64
    // maximum.
    QString text = roundDecimals(plainText(value), 0);
    if (text.endsWith(decimalSeparator()))
        text.chop(1);
    if (const auto v = parseInt64(text))
        return *v;
    return value < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
}

qint64 TNumberEdit::asInt64() const
{
    return roundedInt64(m_value);
}

int TNumberEdit::asInteger() const
{
    return int(std::clamp<qint64>(asInt64(), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

QString TNumberEdit::asText() const
{
    if (m_numberType == ntDecimal)
        return shortestText(m_value);
    if (m_validMinus) {
        const qint64 n = asInt64();
        // Negating as unsigned gives the magnitude even of the lowest qint64. The sign comes from
        // the shown text, not from the value.
        const quint64 magnitude = n < 0 ? 0 - static_cast<quint64>(n) : static_cast<quint64>(n);
        return (text().startsWith(u'-') ? QStringLiteral("-") : QString()) + hexDigits(magnitude, 1);
    }
    // Without a minus the value shows as 32-bit two's complement: -1 gives "FFFFFFFF".
    return hexDigits(static_cast<quint32>(asInteger()), 1);
}

QString TNumberEdit::formattedText()
{
    return formatValueText();
}

// ---- display ----

void TNumberEdit::clampValue()
{
    // Does nothing unless the limit is on; Min is applied before Max.
    if (!m_limit)
        return;
    if ((m_limitOptions & loMin) && m_value < m_min)
        m_value = m_min;
    if ((m_limitOptions & loMax) && m_value > m_max)
        m_value = m_max;
}

QString TNumberEdit::formatValueText()
{
    // Changes m_value as it formats: the value is clamped, rounded and then read back from the
    // text, so the held value is the one shown.
    clampValue();
    QString text;
    if (m_numberType == ntHex) {
        // Hex shows integers only; without a minus the value is pinned to the 32-bit range first.
        qint64 n = roundedInt64(m_value);
        if (!m_validMinus)
            n = std::clamp<qint64>(n, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
        m_value = static_cast<long double>(n);
        if (m_validMinus)
            text = (n < 0 ? QStringLiteral("-") : QString())
                + hexDigits(n < 0 ? 0 - static_cast<quint64>(n) : static_cast<quint64>(n), m_figure);
        else
            text = hexDigits(static_cast<quint32>(static_cast<qint32>(n)), m_figure);
    } else {
        // A plus typed by the user survives reformatting, as the value itself carries no plus.
        const bool plus = this->text().startsWith(u'+');
        text = roundDecimals(plainText(m_value), m_figure);
        if (m_comma) {
            const bool negative = text.startsWith(u'-');
            text = groupIntegerPart(text);
            if (negative && !text.startsWith(u'-'))
                text.prepend(u'-');
        }
        // With fixed decimals the fraction is padded or cut to exactly m_figure digits: figure 2
        // turns "1.5" into "1.50" and "3" into "3.00"; figure 0 drops it.
        if (m_fixed && m_figure >= 0) {
            const qsizetype sep = text.indexOf(decimalSeparator());
            if (sep < 0) {
                if (m_figure >= 1)
                    text += decimalSeparator() + QString(m_figure, u'0');
            } else if (m_figure == 0) {
                text.truncate(sep);
            } else {
                const qsizetype decimals = text.size() - sep - 1;
                if (decimals < m_figure)
                    text += QString(m_figure - decimals, u'0');
                else
                    text.truncate(sep + 1 + m_figure);
            }
        }
        if (plus)
            text.prepend(u'+');
        // Rounding to 0 digits can leave "3." behind; the separator goes.
        if (text.endsWith(decimalSeparator()))
            text.chop(1);
    }
    if (const auto v = textToValue(text))
        m_value = *v;
    // A zero shows as an empty text when m_zeroVisible is off; the value stays 0.
    if (m_value == 0 && !m_zeroVisible)
        text.clear();
    return text;
}

void TNumberEdit::showValue()
{
    setText(formatValueText());
}

// ---- change processing ----

void TNumberEdit::processChange()
{
    // Set while the widget writes its own text, so such a change is neither read back nor
    // announced.
    if (m_changeSave)
        return;
    const QString current = text();
    if (current.isEmpty() || current == u"-" || current == u"+") {
        m_value = 0;
        emit changed();
        return;
    }
    if (const auto v = textToValue(current))
        m_value = *v;
    if (m_numberType == ntDecimal) {
        QString work = withoutSeparators(current);
        // With commas on, the grouping is redone while typing: typing 4 at the end of "123" gives
        // "1,234", and the caret moves one place for the added separator.
        if (m_comma) {
            const QString sign = startsWithSign(work) ? work.left(1) : QString();
            const QString regrouped = sign + groupIntegerPart(work.mid(sign.size()));
            if (regrouped != current) {
                int caret = cursorPosition();
                // setText would otherwise re-enter this method through textChanged.
                FlagGuard guard(m_changeSave);
                setText(regrouped);
                if (regrouped.size() > current.size())
                    ++caret;
                else if (regrouped.size() < current.size())
                    --caret;
                setCursorPosition(std::clamp(caret, 0, int(regrouped.size())));
            }
            work = regrouped;
        }
        // m_value follows the text rounded to m_figure decimals, as leaving the field will show
        // it.
        if (const auto v = readDecimal(roundDecimals(work, m_figure)))
            m_value = *v;
    }
    clampValue();
    emit changed();
}

// ---- keys ----

bool TNumberEdit::isValidKey(QChar ch, bool ctrl) const
{
    const bool control = ch == u'\b' || ch == u'\t' || ch == u'\r';
    // Hex takes every Ctrl combination, a minus only when m_validMinus is set, and a plus only to
    // drop a leading minus, which is all signKey does with it in hex.
    if (m_numberType == ntHex) {
        if (ctrl)
            return true;
        return control || isHexDigit(ch) || (ch == u'-' && m_validMinus) || (ch == u'+' && text().startsWith(u'-'));
    }
    const bool ok = ctrl || control || isSign(ch) || isAsciiDigit(ch) || ch == decimalSeparator();
    // Past this point the integer part may hold at most m_maxIntLength digits; signs and thousands
    // separators are not counted.
    if (m_maxIntLength <= 0 || !ok)
        return ok;
    const QString t = text();
    const qsizetype sep = t.indexOf(decimalSeparator());
    const qsizetype p = sep < 0 ? t.size() + 1 : sep + 1; // 1-based, as the caret counts from 0
    const QString integer = t.left(p - 1);
    const qsizetype digits =
        integer.size() - integer.count(u'+') - integer.count(u'-') - integer.count(thousandsSeparator());
    const int caret = hasSelectedText() ? selectionStart() : cursorPosition();
    const QString selected = selectedText();
    // Replacing a selection in the integer part frees room, unless the selection is one separator
    // or sign.
    const bool replacing = !selected.isEmpty()
        && !(selected.size() == 1
             && (selected[0] == thousandsSeparator() || selected[0] == decimalSeparator() || isSign(selected[0])))
        && caret < p;
    // With m_maxIntLength 3 and text "123.4", a digit is refused with the caret at 0 to 3 and
    // taken after the separator.
    return digits < m_maxIntLength || control || isSign(ch) || ch == decimalSeparator() || caret >= p || replacing;
}

void TNumberEdit::signKey(QChar sign)
{
    int caret = hasSelectedText() ? selectionStart() : cursorPosition();
    if (caret == 0 && hasSelectedText())
        del(); // the selection goes first (its change runs like any other)
    QString t = text();
    // A minus toggles: it drops a leading minus, turns a plus into one, or is put in front, with
    // the caret moved along; a plus in decimal mode works the same way round.
    if (sign == u'-') {
        if (t.startsWith(u'-')) {
            t.remove(0, 1);
            --caret;
        } else if (t.startsWith(u'+')) {
            t[0] = u'-';
        } else {
            t.prepend(u'-');
            ++caret;
        }
    } else if (m_numberType == ntHex) {
        if (t.startsWith(u'-'))
            t.remove(0, 1);
    } else if (t.startsWith(u'+')) {
        t.remove(0, 1);
        --caret;
    } else if (t.startsWith(u'-')) {
        t[0] = u'+';
    } else {
        t.prepend(u'+');
        ++caret;
    }
    setText(t);
    // setText runs processChange, so the value follows the new sign.
    setCursorPosition(std::max(caret, 0));
}

void TNumberEdit::typeCharacter(QKeyEvent *event)
{
    // Both callers pass only events that carry text.
    const QChar ch = event->text().at(0);
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (!isValidKey(ch, ctrl))
        return;
    if (ch == decimalSeparator() && text().contains(decimalSeparator()))
        return;
    if (isSign(ch) && !ctrl) {
        signKey(ch);
        return;
    }
    // A digit that would make the text unreadable (beyond 64 bits, or 8 hexadecimal
    // digits) is refused rather than silently ignored later.
    if (isHexDigit(ch) && !ctrl) {
        // The key is tried on a copy of the text, with any selection replaced, before the real
        // edit.
        QString after = text();
        const int start = hasSelectedText() ? selectionStart() : cursorPosition();
        after.replace(start, selectedText().size(), ch);
        if (!textToValue(after))
            return;
    }
    QLineEdit::keyPressEvent(event);
    // Marks real typing; focusOutEvent turns it into the modified flag.
    m_keyin = true;
}

void TNumberEdit::keyPressEvent(QKeyEvent *event)
{
    // Paste goes through pasteNumber's filter instead of QLineEdit's own paste.
    if (event->matches(QKeySequence::Paste)) {
        pasteNumber(QClipboard::Clipboard);
        return;
    }
    const QString text = event->text();
    // Keys without a character (arrows, Delete) and Esc, which belongs to the window, go
    // to the edit as they are; a character is either filtered or swallowed.
    if (text.isEmpty() || event->key() == Qt::Key_Delete || text.at(0) == u'\x1b' || text.at(0).unicode() == 0x7f) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (event->modifiers() & Qt::ControlModifier) { // shortcuts: copy, cut, undo, select all
        QLineEdit::keyPressEvent(event);
        return;
    }
    typeCharacter(event);
}

void TNumberEdit::inputMethodEvent(QInputMethodEvent *event)
{
    // Accepted so the committed text is never inserted as it stands; each character then meets the
    // same checks as a key.
    event->accept();
    // Full-width digits and signs from an input method are typed as their ASCII forms.
    for (QChar ch : toHalfWidth(event->commitString())) {
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        typeCharacter(&key);
    }
}

void TNumberEdit::pasteNumber(QClipboard::Mode mode)
{
    if (isReadOnly())
        return;
    const QString clip = QGuiApplication::clipboard()->text(mode);
    if (clip.isEmpty())
        return;
    QString t = text();
    int pos = cursorPosition();
    if (hasSelectedText()) {
        pos = selectionStart();
        t.remove(pos, selectedText().size());
    }
    for (qsizetype i = pos; i < t.size(); ++i)
        if (isSign(t[i]))
            return; // the sign would end up behind pasted characters
    // Characters the type does not allow are dropped, not refused: pasting "1,234.5" with '.' and
    // ',' gives "1234.5", regrouped by processChange when commas are on.
    for (QChar ch : clip) {
        const bool hex = m_numberType == ntHex;
        if (hex ? !isHexDigit(ch) : !(isSign(ch) || isAsciiDigit(ch) || ch == decimalSeparator()))
            continue;
        if (ch == decimalSeparator() && t.contains(decimalSeparator()))
            continue;
        if (isSign(ch) && (pos != 0 || t.contains(u'-') || t.contains(u'+')))
            continue; // a sign only at the very start, and only one
        t.insert(pos++, ch);
    }
    // setText puts the whole result through processChange.
    setText(t);
}

void TNumberEdit::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The standard menu's paste action is rewired to pasteNumber's filter; WA_DeleteOnClose frees
    // the menu once it closes.
    if (auto *paste = menu->findChild<QAction *>(QStringLiteral("edit-paste"))) {
        disconnect(paste, &QAction::triggered, nullptr, nullptr);
        connect(paste, &QAction::triggered, this, [this] { pasteNumber(QClipboard::Clipboard); });
    }
    menu->popup(event->globalPos());
}

void TNumberEdit::mouseReleaseEvent(QMouseEvent *event)
{
    // A middle click pastes the selection clipboard where the platform has one, again through the
    // filter.
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        pasteNumber(QClipboard::Selection);
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

// ---- focus ----

void TNumberEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // Coming back from another window or a popup menu is no new entry.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    if (m_autoSelect)
        selectAll();
    else
        end(false);
    emit entered();
    // m_keyin restarts at each new entry, so the modified flag reflects only this visit's typing.
    m_keyin = false;
}

void TNumberEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // Window switches and popups leave the text as it stands.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    // The reformatting setText must not run processChange, which would emit changed and reread the
    // value.
    FlagGuard guard(m_changeSave);
    if (const auto v = textToValue(text()))
        m_value = *v;
    setText(formatValueText());
    // Modified only when typeCharacter passed a key during this visit.
    setModified(m_keyin);
    try {
        emit exited();
    } catch (const SilentAbort &) {
        // The handler has shown its message and stopped; the focus change goes on.
    }
}

// ---- setters ----

void TNumberEdit::setValue(long double value)
{
    // Clamped here and again by showValue's formatValueText, which also rounds.
    if (m_limit) {
        if ((m_limitOptions & loMin) && value < m_min)
            value = m_min;
        else if ((m_limitOptions & loMax) && value > m_max)
            value = m_max;
    }
    m_value = value;
    // showValue's setText runs processChange when the text differs, so m_value is read back from
    // the formatted text and changed is emitted.
    showValue();
}

void TNumberEdit::setComma(bool on)
{
    m_comma = on;
    // Unlike the other setters, this one formats without processChange running.
    FlagGuard guard(m_changeSave);
    setText(formatValueText());
}

void TNumberEdit::setFigure(int figure)
{
    m_figure = figure;
    showValue();
}

void TNumberEdit::setFixed(bool on)
{
    m_fixed = on;
    showValue();
}

void TNumberEdit::setLimit(bool on)
{
    m_limit = on;
    if (on)
        showValue(); // the display clamps (Min first, then Max)
}

void TNumberEdit::setLimitOptions(TLimitOptions options)
{
    m_limitOptions = options;
    if (m_limit)
        showValue();
}

void TNumberEdit::setMax(long double max)
{
    m_max = max;
    // Keeps min no greater than max by pulling min down; setMin pushes max up.
    if (m_min > m_max)
        m_min = m_max;
    // The value is clamped only when the limit and its Max option apply.
    if (m_value > m_max && m_limit && (m_limitOptions & loMax)) {
        m_value = m_max;
        showValue();
    }
}

void TNumberEdit::setMin(long double min)
{
    m_min = min;
    if (m_max < m_min)
        m_max = m_min;
    if (m_value < m_min && m_limit && (m_limitOptions & loMin)) {
        m_value = m_min;
        showValue();
    }
}

void TNumberEdit::setNumberType(TNumberType type)
{
    if (type == m_numberType)
        return;
    m_numberType = type;
    // Switching to decimal shows the held value in shortest form.
    if (type == ntDecimal)
        setText(shortestText(m_value));
    else
        setText(hexDigits(static_cast<quint32>(intValue()), std::max(m_figure, 1)));
}

void TNumberEdit::setValidMinus(bool on)
{
    m_validMinus = on;
    // Only the hex display depends on the minus setting.
    if (m_numberType == ntHex)
        showValue();
}

void TNumberEdit::setZeroVisible(bool on)
{
    if (on == m_zeroVisible)
        return;
    m_zeroVisible = on;
    // value_or(1) keeps unreadable text from counting as zero; only a text that reads as 0 needs
    // redisplaying.
    if (textToValue(text()).value_or(1) == 0)
        showValue();
}
