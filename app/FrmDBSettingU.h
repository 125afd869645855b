#pragma once

#include "ui/FirstShowDialog.h"
#include <memory>

namespace Ui {
class TFrmDBSetting;
}

// Asks for the ODBC data source and the database password.
class TFrmDBSetting : public TFirstShowDialog {
    Q_OBJECT
public:
    explicit TFrmDBSetting(QWidget *parent = nullptr);
    ~TFrmDBSetting() override;

    QString _Source() const { return FSource; }
    QString _Pass() const { return FPass; }

protected:
    void FormShow() override;

private:
    void Button1Click();

    std::unique_ptr<Ui::TFrmDBSetting> ui;
    QString FSource;
    QString FPass;
};

// The database settings window; on OK DBSource and DBPassword hold the entries.
bool ShowDBSetting();
