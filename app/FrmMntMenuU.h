#pragma once

#include "ui/FrmOBaseU.h"

#include <memory>

namespace Ui {
class TFrmMntMenu;
}

// The settings menu: the user and patient masters, the patient import and the facility
// name, each behind the rank it needs.
class TFrmMntMenu : public TFrmOBase {
    Q_OBJECT
public:
    explicit TFrmMntMenu(QWidget *parent = nullptr);
    ~TFrmMntMenu() override;

private:
    void bbtn01Click();
    void bbtn02Click();
    void bbtn03Click();
    void bbtn04Click();

    std::unique_ptr<Ui::TFrmMntMenu> ui;
};
