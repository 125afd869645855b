#pragma once

#include "cases/InputAidWindow.h"

#include <memory>

namespace Ui {
class TFrmInpHojo2;
}

// Input aid of the restraint time band: on OK _KDTM() is the captions of the ticked boxes
// joined with "/".
class TFrmInpHojo2 : public TInputAidWindow {
    Q_OBJECT
public:
    explicit TFrmInpHojo2(QWidget *parent = nullptr);
    ~TFrmInpHojo2() override;

    QString _KDTM() const { return ComposedText(); }

protected:
    QString ComposeText() override;

private:
    std::unique_ptr<Ui::TFrmInpHojo2> ui;
};

// The aid while the case entry shows it; the aid finds its check boxes through it.
extern TFrmInpHojo2 *FrmInpHojo2;
