#pragma once

#include "ui/FirstShowDialog.h"

#include <memory>

class QHBoxLayout;
class QPushButton;
class TShadowLabel;
class TWakuLabel;

namespace Ui {
class TFrmOBase;
}

// Base of the working windows: the application title as caption, a title band at the top,
// a band at the bottom with the close button, Esc closes the window and Enter moves to the
// next control (a multi-line edit keeps Enter for a new line).
//
// A derived window sets its own form up on clientArea(), puts its title into slblTitle()
// and adds its buttons to the bottom band with addBottomButton(); it reads what it shows in
// FormShow(), on its first showing.
//
// The buttons of the bottom band are no tab stops. On the first showing each gets a function
// key instead, F2 onward from the left, named at the end of its hint; the close button is Esc.
class TFrmOBase : public TFirstShowDialog {
    Q_OBJECT
public:
    explicit TFrmOBase(QWidget *parent = nullptr);
    ~TFrmOBase() override;

protected:
    QWidget *clientArea() const;
    TShadowLabel *slblTitle() const;
    QWidget *pnlBottom() const;
    QPushButton *bbtnClose() const;
    // Places a control on the bottom band, left of the close button, after those added before.
    void addBottomButton(QWidget *control);

    // Closes the window with the cancel result; a derived window may do more first.
    virtual void bbtnCloseClick();

    void BaseShow() override;

private:
    std::unique_ptr<Ui::TFrmOBase> baseUi;
};

// What both base windows do when they are created: the caption, the look of the title band
// and the keys.
void InitBaseWindow(QDialog *window, TShadowLabel *title);
// The look of a title band: white text centred on a gradient from blue to navy.
void StyleTitleBand(TShadowLabel *title);
// The look of a framed label that shows a read-only value: a thin frame on white, fixed size.
void StyleValueLabel(TWakuLabel *label);
