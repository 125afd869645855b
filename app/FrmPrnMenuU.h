/*
 * Declares the print menu window: a TFrmOBase that owns its generated form through ui and has five
 * private button handlers.
 */
#pragma once

#include "ui/FrmOBaseU.h"

#include <memory>

namespace Ui {
class TFrmPrnMenu;
}

// The print menu: the reports over all cases.
class TFrmPrnMenu : public TFrmOBase {
    Q_OBJECT
public:
    explicit TFrmPrnMenu(QWidget *parent = nullptr);
    ~TFrmPrnMenu() override;

private:
    void bbtn01Click();
    void bbtn02Click();
    void bbtn03Click();
    void bbtn04Click();
    void bbtn05Click();

    std::unique_ptr<Ui::TFrmPrnMenu> ui;
};
