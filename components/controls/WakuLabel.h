#pragma once

#include <QColor>
#include <QLabel>

// A label for read-only values with an optional one-pixel frame. The background is the
// palette's window colour, the text colour its window-text colour; the vertical part of
// the alignment places the text (top, centre, bottom).
class TWakuLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(bool outline READ outline WRITE setOutline)
    Q_PROPERTY(QColor outlineColor READ outlineColor WRITE setOutlineColor)
    Q_PROPERTY(bool autoSize READ autoSize WRITE setAutoSize)
    Q_PROPERTY(bool transparent READ transparent WRITE setTransparent)
    Q_PROPERTY(bool showAccelChar READ showAccelChar WRITE setShowAccelChar)
    Q_PROPERTY(QString caption READ text WRITE setCaption)
public:
    explicit TWakuLabel(QWidget *parent = nullptr);

    bool outline() const { return m_outline; }
    void setOutline(bool on); // repaints, keeps the size
    QColor outlineColor() const { return m_outlineColor; }
    void setOutlineColor(const QColor &colour);

    // Sizes the label to its caption whenever the caption or the font changes.
    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool on);
    bool transparent() const { return m_transparent; }
    void setTransparent(bool on);
    // "&" marks the next character as an accelerator; off, it is shown as it is.
    bool showAccelChar() const { return m_showAccelChar; }
    void setShowAccelChar(bool on);

    void setCaption(const QString &caption);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void adjustBounds();

    bool m_outline = false;
    QColor m_outlineColor = QColor(0x80, 0x80, 0x80);
    bool m_autoSize = true;
    bool m_transparent = false;
    bool m_showAccelChar = true;
};
