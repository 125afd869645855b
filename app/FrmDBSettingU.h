#pragma once

#include "ui/FirstShowDialog.h"
#include <memory>

namespace Ui {
class TFrmDBSetting;
}

// Asks for the ODBC data source.
class TFrmDBSetting : public TFirstShowDialog {
    Q_OBJECT
public:
    explicit TFrmDBSetting(QWidget *parent = nullptr);
    ~TFrmDBSetting() override;

    QString _Source() const { return FSource; }

protected:
    void FormShow() override;

private:
    void Button1Click();

    std::unique_ptr<Ui::TFrmDBSetting> ui;
    QString FSource;
};

// The database settings window; on OK DBSource holds the entry. It asks for no password: each
// user logs in to the database with their own.
bool ShowDBSetting();
