#pragma once

#include "ui/FirstShowDialog.h"

#include <memory>

class TShadowLabel;

namespace Ui {
class TFrmOBaseDlg;
}

// Base of the working windows that bring their own buttons: the same caption, title band
// and keys as TFrmOBase, without the bottom band. A derived window sets its own form up on
// clientArea() and puts its title into slblTitle().
class TFrmOBaseDlg : public TFirstShowDialog {
    Q_OBJECT
public:
    explicit TFrmOBaseDlg(QWidget *parent = nullptr);
    ~TFrmOBaseDlg() override;

protected:
    QWidget *clientArea() const;
    TShadowLabel *slblTitle() const;

private:
    std::unique_ptr<Ui::TFrmOBaseDlg> baseUi;
};
