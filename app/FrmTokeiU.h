#pragma once

#include "ui/FrmOBaseU.h"

#include <memory>

namespace Ui {
class TFrmTokei;
}

// The statistics menu: the E-file import and the restraint CSV export.
class TFrmTokei : public TFrmOBase {
    Q_OBJECT
public:
    explicit TFrmTokei(QWidget *parent = nullptr);
    ~TFrmTokei() override;

private:
    void bbtn01Click();
    void bbtn02Click();

    std::unique_ptr<Ui::TFrmTokei> ui;
};
