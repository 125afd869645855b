/*
 * Label that can draw a one-pixel frame in outlineColor around itself, with the text kept
 * kTextInset pixels inside it. Without the frame QLabel paints everything; with it paintEvent
 * draws background, frame and text by hand. sizeHint widens the hint for the frame, and
 * adjustBounds resizes to that hint only while autoSize is on, on a new caption or font.
 */
#include "components/controls/WakuLabel.h"

#include <QEvent>
#include <QPainter>

TWakuLabel::TWakuLabel(QWidget *parent) : QLabel(parent)
{
    // The widget fills its own background; setTransparent switches this off.
    setAutoFillBackground(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TWakuLabel::setOutline(bool on)
{
    m_outline = on;
    update();
}

void TWakuLabel::setOutlineColor(const QColor &colour)
{
    if (colour == m_outlineColor)
        return;
    m_outlineColor = colour;
    update();
}

void TWakuLabel::setAutoSize(bool on)
{
    if (on == m_autoSize)
        return;
    m_autoSize = on;
    // Switching on resizes at once to the hint; switching off keeps the current size.
    adjustBounds();
}

void TWakuLabel::setTransparent(bool on)
{
    if (on == m_transparent)
        return;
    m_transparent = on;
    setAutoFillBackground(!on);
    update();
}

void TWakuLabel::setShowAccelChar(bool on)
{
    if (on == m_showAccelChar)
        return;
    m_showAccelChar = on;
    update();
}

void TWakuLabel::setCaption(const QString &caption)
{
    setText(caption);
    adjustBounds();
}

namespace {

// A framed label keeps its text this far from its outer edge: the frame's pixel and two more.
constexpr int kTextInset = 3;

} // namespace

QSize TWakuLabel::sizeHint() const
{
    // Example: a hint 80 pixels wide becomes 86 with the frame, three on each side.
    QSize size = QLabel::sizeHint();
    if (m_outline)
        size.rwidth() += 2 * kTextInset;
    return size;
}

void TWakuLabel::adjustBounds()
{
    if (m_autoSize)
        resize(sizeHint());
}

void TWakuLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        adjustBounds();
}

void TWakuLabel::paintEvent(QPaintEvent *event)
{
    if (!m_outline) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter p(this);
    QRect r = rect();
    if (!m_transparent)
        p.fillRect(r, palette().color(QPalette::Window));

    p.setFont(font());
    p.setPen(QPen(m_outlineColor, 1));
    p.setBrush(Qt::NoBrush);
    // A one-pixel pen's drawRect covers one pixel more than the rectangle in each direction, so
    // shrinking by one keeps the frame on the last column and row.
    p.drawRect(r.adjusted(0, 0, -1, -1));

    // One line's height places the text vertically, however many lines a wrapped text takes.
    const int textHeight = fontMetrics().height();
    r.adjust(kTextInset, 0, -kTextInset, 0);
    // AlignTop is forced because the vertical alignment is applied by moving r below.
    int flags = int(alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop | Qt::TextExpandTabs;
    if (wordWrap())
        flags |= Qt::TextWordWrap;
    if (m_showAccelChar)
        flags |= Qt::TextShowMnemonic;
    const Qt::Alignment vertical = alignment() & Qt::AlignVertical_Mask;
    if (vertical & Qt::AlignVCenter)
        r.translate(0, (height() - textHeight) / 2);
    else if (vertical & Qt::AlignBottom)
        r.translate(0, height() - textHeight);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(r, flags, text());
}
