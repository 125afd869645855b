#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TFrmTokei;
}

// The statistics menu: the E-file import and the restraint CSV export.
class TFrmTokei : public QDialog {
    Q_OBJECT
public:
    explicit TFrmTokei(QWidget *parent = nullptr);
    ~TFrmTokei() override;

private:
    void bbtn01Click();
    void bbtn02Click();

    std::unique_ptr<Ui::TFrmTokei> ui;
};
