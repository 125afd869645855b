#pragma once

#include <QColor>
#include <QFontMetrics>
#include <QLabel>
#include <functional>

// One extra copy of a label's text drawn behind it: the dark shadow or the light highlight.
class TShadow {
public:
    TShadow() = default;
    TShadow(const TShadow &) = delete;
    TShadow &operator=(const TShadow &) = delete;

    // Each setter stores only a changed value and then reports the change.
    bool visible() const { return m_visible; }
    void setVisible(bool visible);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    // Displacement in pixels, positive to the right and downwards.
    int offsetLeft() const { return m_offsetLeft; }
    void setOffsetLeft(int offset);
    int offsetTop() const { return m_offsetTop; }
    void setOffsetTop(int offset);

    // Copies the four values and reports one change, even when none differed.
    void assign(const TShadow &source);

    // Called with this object after a value changed.
    std::function<void(TShadow *)> onChange;

private:
    void changed();

    bool m_visible = true;
    QColor m_color = QColor(0xC0, 0xC0, 0xC0);
    int m_offsetLeft = 1;
    int m_offsetTop = 1;
};

// A label that paints its own background, plain (the palette's window colour) or as a
// two-colour gradient from gradationColor to that colour, can draw a shadow and a
// highlight copy of its text behind it, and can colour the text through two or three
// colours from the first character to the last. The palette's window-text colour is the
// text colour and the start of the text gradient; the vertical part of the alignment
// places the text (top, centre, bottom).
class TShadowLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(TEllipsis ellipsis READ ellipsis WRITE setEllipsis)
    Q_PROPERTY(bool flickerless READ flickerless WRITE setFlickerless)
    Q_PROPERTY(bool gradateVert READ gradateVert WRITE setGradateVert)
    Q_PROPERTY(bool gradation READ gradation WRITE setGradation)
    Q_PROPERTY(QColor gradationColor READ gradationColor WRITE setGradationColor)
    Q_PROPERTY(TTextGradation textGradation READ textGradation WRITE setTextGradation)
    Q_PROPERTY(QColor textGradationColor READ textGradationColor WRITE setTextGradationColor)
    Q_PROPERTY(QColor textMidColor READ textMidColor WRITE setTextMidColor)
    Q_PROPERTY(bool transparent READ transparent WRITE setTransparent)
    Q_PROPERTY(bool showAccelChar READ showAccelChar WRITE setShowAccelChar)
    // Forms switch the copies off without code.
    Q_PROPERTY(bool shadowVisible READ shadowVisible WRITE setShadowVisible)
    Q_PROPERTY(bool highlightVisible READ highlightVisible WRITE setHighlightVisible)
public:
    enum TEllipsis { elNone, elEnd, elPath };
    Q_ENUM(TEllipsis)
    enum TTextGradation { tgNone, tg2Colors, tg3Colors };
    Q_ENUM(TTextGradation)

    explicit TShadowLabel(QWidget *parent = nullptr);

    // Shortening of a single-line text that does not fit: none, at the end, in the middle.
    TEllipsis ellipsis() const { return m_ellipsis; }
    void setEllipsis(TEllipsis ellipsis);
    // Composes the label off-screen and copies it in one step (not while transparent).
    bool flickerless() const { return m_flickerless; }
    void setFlickerless(bool on);
    // Background gradient from top to bottom (true) or from left to right.
    bool gradateVert() const { return m_gradateVert; }
    void setGradateVert(bool on);
    bool gradation() const { return m_gradation; }
    void setGradation(bool on);
    // Start of the background gradient (top row or left column).
    QColor gradationColor() const { return m_gradationColor; }
    void setGradationColor(const QColor &color);
    TTextGradation textGradation() const { return m_textGradation; }
    void setTextGradation(TTextGradation gradation);
    // End colour of the text gradient.
    QColor textGradationColor() const { return m_textGradationColor; }
    void setTextGradationColor(const QColor &color);
    // Middle colour of the three-colour text gradient.
    QColor textMidColor() const { return m_textMidColor; }
    void setTextMidColor(const QColor &color);
    // A transparent label paints no background.
    bool transparent() const { return m_transparent; }
    void setTransparent(bool on);
    // "&" marks the next character as an accelerator; off, it is shown as it is.
    bool showAccelChar() const { return m_showAccelChar; }
    void setShowAccelChar(bool on);

    // The owned copies; changing them repaints the label.
    TShadow *highlight() { return &m_highlight; }
    TShadow *shadow() { return &m_shadow; }
    bool shadowVisible() const { return m_shadow.visible(); }
    void setShadowVisible(bool visible) { m_shadow.setVisible(visible); }
    bool highlightVisible() const { return m_highlight.visible(); }
    void setHighlightVisible(bool visible) { m_highlight.setVisible(visible); }
    // Take over the values of source; nullptr is ignored.
    void setHighlight(const TShadow *source);
    void setShadow(const TShadow *source);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintLabel(QPainter &painter) const;
    void drawGradientText(QPainter &painter, const QRect &rect, int &x, const QColor &start, const QColor &end,
                          const QString &text, int flags) const;
    void styleChanged();

    TEllipsis m_ellipsis = elNone;
    bool m_flickerless = true;
    bool m_gradateVert = false;
    bool m_gradation = false;
    QColor m_gradationColor = QColor(0, 0, 0xFF);
    TTextGradation m_textGradation = tgNone;
    QColor m_textGradationColor = QColor(0x80, 0, 0);
    QColor m_textMidColor = QColor(0, 0, 0x80);
    bool m_transparent = false;
    bool m_showAccelChar = true;
    TShadow m_highlight;
    TShadow m_shadow;
};

// Shortens a path that is wider than width in its middle: the start is cut and "..." put
// before the part after the last separator, which stays as far as possible.
QString ElidePath(const QFontMetrics &metrics, const QString &text, int width);

// Fills rect with a gradient from start (top row or left column) to end: one colour per row
// (vertical) or per column, channels interpolated and truncated; a side of one pixel gets
// the start colour, a side of none paints nothing.
void GradientFillRect(QPainter &painter, const QRect &rect, const QColor &start, const QColor &end, bool vertical);
