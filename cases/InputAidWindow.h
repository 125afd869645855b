#pragma once

#include "ui/FrmOBaseU.h"

#include <QString>

class QPushButton;

// The captions of the ticked check boxes named prefix + 1, prefix + 2, ... of window (up to
// the first number without a control), joined with "/" in number order.
QString TickedCaptions(QWidget *window, const QString &prefix);

// What the input aids of the case entry share: a form of check boxes, the "決　定" button
// left of the close button, a fixed size, and on OK the text that the ticks compose.
class TInputAidWindow : public TFrmOBase {
    Q_OBJECT
protected:
    explicit TInputAidWindow(QWidget *parent);
    // Called by the derived aid once its form is set up on clientArea().
    void SetupAid(const QString &title);
    // The text of the ticks as they stand.
    virtual QString ComposeText() = 0;
    // The text taken on OK.
    QString ComposedText() const { return FText; }

private:
    void bbtnOkClick();

    QPushButton *bbtnOk = nullptr;
    QString FText;
};
