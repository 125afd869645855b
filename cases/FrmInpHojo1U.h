#pragma once

#include "FrmOBaseU.h"

#include <QString>
#include <memory>

class QPushButton;

namespace Ui {
class TFrmInpHojo1;
}

// The captions of the ticked check boxes named prefix + 1, prefix + 2, ... of window (up to
// the first number without a control), joined with "/" in number order.
QString TickedCaptions(QWidget *window, const QString &prefix);

// Input aid of the restraint method: place, content and body part chosen by check boxes.
// On OK _HOHO() is the composed text, one prefixed line per group that has a tick.
class TFrmInpHojo1 : public TFrmOBase {
    Q_OBJECT
public:
    explicit TFrmInpHojo1(QWidget *parent = nullptr);
    ~TFrmInpHojo1() override;

    QString _HOHO() const { return FHOHO; }

private:
    void bbtnOkClick();

    std::unique_ptr<Ui::TFrmInpHojo1> ui;
    QPushButton *bbtnOk;
    QString FHOHO;
};

// The aid while the case entry shows it; the aid finds its check boxes through it.
extern TFrmInpHojo1 *FrmInpHojo1;
