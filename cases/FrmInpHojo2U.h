#pragma once

#include "FrmOBaseU.h"

#include <QString>
#include <memory>

class QPushButton;

namespace Ui {
class TFrmInpHojo2;
}

// Input aid of the restraint time band: on OK _KDTM() is the captions of the ticked boxes
// joined with "/".
class TFrmInpHojo2 : public TFrmOBase {
    Q_OBJECT
public:
    explicit TFrmInpHojo2(QWidget *parent = nullptr);
    ~TFrmInpHojo2() override;

    QString _KDTM() const { return FKDTM; }

private:
    void bbtnOkClick();

    std::unique_ptr<Ui::TFrmInpHojo2> ui;
    QPushButton *bbtnOk;
    QString FKDTM;
};

// The aid while the case entry shows it; the aid finds its check boxes through it.
extern TFrmInpHojo2 *FrmInpHojo2;
