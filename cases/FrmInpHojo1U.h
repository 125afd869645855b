#pragma once

#include "cases/InputAidWindow.h"

#include <memory>

namespace Ui {
class TFrmInpHojo1;
}

// Input aid of the restraint method: place, content and body part chosen by check boxes.
// On OK _HOHO() is the composed text, one prefixed line per group that has a tick.
class TFrmInpHojo1 : public TInputAidWindow {
    Q_OBJECT
public:
    explicit TFrmInpHojo1(QWidget *parent = nullptr);
    ~TFrmInpHojo1() override;

    QString _HOHO() const { return ComposedText(); }

protected:
    QString ComposeText() override;

private:
    std::unique_ptr<Ui::TFrmInpHojo1> ui;
};

// The aid while the case entry shows it; the aid finds its check boxes through it.
extern TFrmInpHojo1 *FrmInpHojo1;
