/*
 * Paints a label whose background, shadow and highlight copies and text colours are drawn by hand.
 * Each TShadow setter stores a changed value and calls onChange, which the label's constructor
 * points at styleChanged, so any change to either copy schedules a repaint. paintEvent picks the
 * target, an off-screen image or the widget itself, and hands it to paintLabel. paintLabel fills
 * the background, shortens the text, places it vertically, then draws shadow, highlight and text
 * in that order, walking the characters through drawGradientText for text gradients.
 * GradientFillRect and ElidePath serve the background and the path ellipsis.
 */
#include "components/controls/ShadoLbl.h"

#include <QImage>
#include <QPainter>

void TShadow::setVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    changed();
}

void TShadow::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    changed();
}

void TShadow::setOffsetLeft(int offset)
{
    if (offset == m_offsetLeft)
        return;
    m_offsetLeft = offset;
    changed();
}

void TShadow::setOffsetTop(int offset)
{
    if (offset == m_offsetTop)
        return;
    m_offsetTop = offset;
    changed();
}

void TShadow::assign(const TShadow &source)
{
    m_visible = source.m_visible;
    m_color = source.m_color;
    m_offsetLeft = source.m_offsetLeft;
    m_offsetTop = source.m_offsetTop;
    changed();
}

// Without a callback the new value is stored and nothing else happens.
void TShadow::changed()
{
    if (onChange)
        onChange(this);
}

namespace {

// start + (end - start) * t per channel, the fraction dropped.
QColor interpolate(const QColor &start, const QColor &end, double t)
{
    // Example: channel(0, 255) at t = 0.5 gives int(127.5) = 127.
    auto channel = [t](int a, int b) { return int(a + (b - a) * t); };
    return QColor(channel(start.red(), end.red()), channel(start.green(), end.green()),
                  channel(start.blue(), end.blue()));
}

// The characters of a text; a surrogate pair is one character.
QStringList characters(const QString &text)
{
    QStringList out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high surrogate at the end, or one not followed by a low surrogate, stays a one-unit
        // entry, so no entry is ever empty.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out << text.mid(i, 2);
            ++i;
        } else {
            out << text.mid(i, 1);
        }
    }
    return out;
}

} // namespace

// One colour per row or column in a strip one pixel thin, stretched over the rectangle.
void GradientFillRect(QPainter &painter, const QRect &rect, const QColor &start, const QColor &end, bool vertical)
{
    const int steps = vertical ? rect.height() : rect.width();
    // A side of zero or less would give an empty strip, so nothing is drawn.
    if (rect.width() < 1 || rect.height() < 1)
        return;
    // One pixel per step along the gradient; drawImage stretches the strip across the other side
    // of rect.
    QImage strip(vertical ? 1 : steps, vertical ? steps : 1, QImage::Format_RGB888);
    for (int i = 0; i < steps; ++i) {
        // Example: width 5 gives t = 0, 0.25, 0.5, 0.75, 1, so the first column is exactly start
        // and the last exactly end; a one-pixel side would divide by zero, hence t = 0 there.
        const double t = steps == 1 ? 0.0 : double(i) / (steps - 1);
        strip.setPixelColor(vertical ? 0 : i, vertical ? i : 0, interpolate(start, end, t));
    }
    painter.save();
    // Without smoothing the stretched strip keeps sharp one-colour rows or columns; save and
    // restore hand the caller's hint back.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(rect, strip);
    painter.restore();
}

QString ElidePath(const QFontMetrics &metrics, const QString &text, int width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    // Both separator styles count and the later one wins; -1 from both means there is none.
    const qsizetype separator = std::max(text.lastIndexOf(u'\\'), text.lastIndexOf(u'/'));
    if (separator < 0)
        return metrics.elidedText(text, Qt::ElideMiddle, width);
    const QString dots = QStringLiteral("...");
    // tail keeps the separator itself, so a result reads like "C:\di...\file.txt".
    const QString tail = text.mid(separator);
    // keep counts down from the separator, so the first candidate that fits keeps the longest
    // possible start of the path.
    for (qsizetype keep = separator; keep > 0; --keep) {
        if (text.at(keep - 1).isHighSurrogate())
            continue; // never part a surrogate pair
        const QString candidate = text.left(keep) + dots + tail;
        if (metrics.horizontalAdvance(candidate) <= width)
            return candidate;
    }
    // Not even the last part fits: it loses its end instead.
    return metrics.elidedText(dots + tail, Qt::ElideRight, width);
}

TShadowLabel::TShadowLabel(QWidget *parent) : QLabel(parent)
{
    // Only the horizontal part of the alignment reaches drawText; paintLabel applies the vertical
    // part by moving the text rectangle.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_highlight.setColor(Qt::white);
    // The highlight's defaults put it one pixel up and left, on the opposite side of the text from
    // the shadow's default one pixel down and right.
    m_highlight.setOffsetLeft(-1);
    m_highlight.setOffsetTop(-1);
    // Setters called through highlight() or shadow(), and assign from setHighlight or setShadow,
    // all reach update() through these callbacks.
    m_highlight.onChange = [this](TShadow *) { styleChanged(); };
    m_shadow.onChange = [this](TShadow *) { styleChanged(); };
}

void TShadowLabel::styleChanged()
{
    update();
}

void TShadowLabel::setEllipsis(TEllipsis ellipsis)
{
    if (ellipsis == m_ellipsis)
        return;
    m_ellipsis = ellipsis;
    update();
}

void TShadowLabel::setFlickerless(bool on)
{
    // No repaint here; the next paint event uses the new mode.
    m_flickerless = on;
}

void TShadowLabel::setGradateVert(bool on)
{
    if (on == m_gradateVert)
        return;
    m_gradateVert = on;
    update();
}

void TShadowLabel::setGradation(bool on)
{
    if (on == m_gradation)
        return;
    m_gradation = on;
    update();
}

void TShadowLabel::setGradationColor(const QColor &color)
{
    if (color == m_gradationColor)
        return;
    m_gradationColor = color;
    update();
}

void TShadowLabel::setTextGradation(TTextGradation gradation)
{
    if (gradation == m_textGradation)
        return;
    m_textGradation = gradation;
    update();
}

void TShadowLabel::setTextGradationColor(const QColor &color)
{
    if (color == m_textGradationColor)
        return;
    m_textGradationColor = color;
    // The end colour is only painted while a text gradient is on, so otherwise no repaint is
    // needed.
    if (m_textGradation != tgNone)
        update();
}

void TShadowLabel::setTextMidColor(const QColor &color)
{
    if (color == m_textMidColor)
        return;
    m_textMidColor = color;
    // Only the three-colour gradient paints the middle colour.
    if (m_textGradation == tg3Colors)
        update();
}

void TShadowLabel::setTransparent(bool on)
{
    if (on == m_transparent)
        return;
    m_transparent = on;
    update();
}

void TShadowLabel::setShowAccelChar(bool on)
{
    if (on == m_showAccelChar)
        return;
    m_showAccelChar = on;
    update();
}

void TShadowLabel::setHighlight(const TShadow *source)
{
    if (source) {
        // assign already calls update() through onChange; Qt merges the second call into the same
        // pending paint.
        m_highlight.assign(*source);
        update();
    }
}

void TShadowLabel::setShadow(const TShadow *source)
{
    if (source) {
        m_shadow.assign(*source);
        update();
    }
}

void TShadowLabel::paintEvent(QPaintEvent *)
{
    if (width() < 1 || height() < 1)
        return;
    if (m_flickerless && !m_transparent) {
        // Composed at the screen's pixel density: an image of the label's logical size would
        // be scaled up, and its text blurred, on a screen with more than one pixel per point.
        const qreal ratio = devicePixelRatioF();
        // Example: a 100 x 20 label on a screen with ratio 2 gets a 200 x 40 image. RGB888 has no
        // alpha channel, which is why a transparent label skips this path.
        QImage image(size() * ratio, QImage::Format_RGB888);
        image.setDevicePixelRatio(ratio);
        {
            // The painter must end, here by leaving the block, before the image is drawn on the
            // widget.
            QPainter offscreen(&image);
            paintLabel(offscreen);
        }
        QPainter(this).drawImage(0, 0, image);
    } else {
        QPainter painter(this);
        paintLabel(painter);
    }
}

void TShadowLabel::paintLabel(QPainter &painter) const
{
    QString text = this->text();
    // A single space still gives boundingRect the height of one line, so vertical placement works
    // for an empty text or a lone accelerator "&".
    if (text.isEmpty() || (m_showAccelChar && text == QLatin1String("&")))
        text = QStringLiteral(" ");

    // Vertical alignment flags are left out: the text is drawn at the top of r, and r itself is
    // moved below.
    int flags = int(alignment() & Qt::AlignHorizontal_Mask) | Qt::TextExpandTabs;
    if (wordWrap())
        flags |= Qt::TextWordWrap;
    if (m_showAccelChar)
        flags |= Qt::TextShowMnemonic;

    const QRect client = rect();
    const QColor background = palette().color(QPalette::Window);
    if (!m_transparent) {
        if (m_gradation)
            GradientFillRect(painter, client, m_gradationColor, background, m_gradateVert);
        else
            painter.fillRect(client, background);
    }

    painter.setFont(font());
    painter.setBrush(Qt::NoBrush);
    // Shortening applies only to single-line text; a wrapped text is drawn whole.
    if (m_ellipsis == elEnd && !wordWrap())
        text = painter.fontMetrics().elidedText(text, Qt::ElideRight, client.width(), flags);
    else if (m_ellipsis == elPath && !wordWrap())
        text = ElidePath(painter.fontMetrics(), text, client.width());

    // Example: height 30 and text height 14 move r down by 8 for AlignVCenter and by 16 for
    // AlignBottom.
    const int textHeight = painter.boundingRect(client, flags, text).height();
    QRect r = client;
    const Qt::Alignment vertical = alignment() & Qt::AlignVertical_Mask;
    if (vertical & Qt::AlignVCenter)
        r.translate(0, (height() - textHeight) / 2);
    else if (vertical & Qt::AlignBottom)
        r.translate(0, height() - textHeight);

    const QColor fontColor = palette().color(QPalette::WindowText);
    QColor shadowColor = m_shadow.color();
    QColor highlightColor = m_highlight.color();
    QColor textColor = fontColor;
    if (!isEnabled()) {
        shadowColor = QColor(0x80, 0x80, 0x80);
        highlightColor = palette().color(QPalette::Active, QPalette::Light);
        textColor = palette().color(QPalette::Active, QPalette::Dark);
    }

    if (m_shadow.visible()) {
        painter.setPen(shadowColor);
        painter.drawText(r.translated(m_shadow.offsetLeft(), m_shadow.offsetTop()), flags, text);
    }
    if (m_highlight.visible()) {
        painter.setPen(highlightColor);
        painter.drawText(r.translated(m_highlight.offsetLeft(), m_highlight.offsetTop()), flags, text);
    }

    const int count = int(characters(text).size());
    if (m_textGradation == tgNone || count < 2) {
        painter.setPen(textColor);
        painter.drawText(r, flags, text);
        return;
    }
    int x = r.left();
    // With exactly two characters a three-colour gradient has no room for a middle, so the first
    // gets the font colour and the second the end colour.
    if (m_textGradation == tg2Colors || count == 2) {
        drawGradientText(painter, r, x, fontColor, m_textGradationColor, text, flags);
        return;
    }
    // The split counts UTF-16 units. Example "ABCDE": split 2, "AB" runs from the font colour to
    // the middle colour, "CDE" from middle through halfway to end, so both B and C show the middle
    // colour.
    qsizetype split = text.size() / 2;
    if (split > 0 && text.at(split - 1).isHighSurrogate())
        ++split; // never part a surrogate pair
    const QString rest = text.mid(split);
    drawGradientText(painter, r, x, fontColor, m_textMidColor, text.left(split), flags);
    // A one-character rest would get t = 0 and show the middle colour; passing the end colour
    // twice makes it the end colour. Example: "A", a surrogate pair, "B" is 4 units, split 2 falls
    // inside the pair and moves to 3, leaving "B" alone.
    if (characters(rest).size() == 1)
        drawGradientText(painter, r, x, m_textGradationColor, m_textGradationColor, rest, flags);
    else
        drawGradientText(painter, r, x, m_textMidColor, m_textGradationColor, rest, flags);
}

// Each character in its own cell from x on, coloured from start (first) to end (last);
// x ends after the last cell, so a following call continues there.
void TShadowLabel::drawGradientText(QPainter &painter, const QRect &rect, int &x, const QColor &start,
                                    const QColor &end, const QString &text, int flags) const
{
    const QStringList chars = characters(text);
    const int n = int(chars.size());
    const QFontMetrics metrics = painter.fontMetrics();
    for (int k = 0; k < n; ++k) {
        const double t = n == 1 ? 0.0 : double(k) / (n - 1);
        painter.setPen(interpolate(start, end, t));
        // Each cell is as wide as its character's advance measured alone, and x moves on by that
        // width.
        const int width = metrics.horizontalAdvance(chars.at(k));
        const QRect cell(x, rect.top(), width, rect.height());
        painter.drawText(cell, flags, chars.at(k));
        x = cell.left() + width;
    }
}
