#pragma once

#include "ui/FirstShowDialog.h"
#include <memory>

namespace Ui {
class TFrmVer;
}

// The version window: program name, product version and the mail link to the support
// mailbox.
class TFrmVer : public TFirstShowDialog {
    Q_OBJECT
public:
    explicit TFrmVer(QWidget *parent = nullptr);
    ~TFrmVer() override;

    QString _Name() const { return FstrName; }
    void set_Name(const QString &name) { FstrName = name; }

    static QString GetVersionText();

protected:
    void FormShow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void lblMailClick();

    std::unique_ptr<Ui::TFrmVer> ui;
    QString FstrName;
};
