#pragma once

#include "ui/FrmOBaseU.h"

#include <memory>

namespace Ui {
class TFrmMntMyname;
}

// The facility name that the explanation document prints, kept in the system value row
// 20000 of M_SYSTEM.
class TFrmMntMyname : public TFrmOBase {
    Q_OBJECT
public:
    explicit TFrmMntMyname(QWidget *parent = nullptr);
    ~TFrmMntMyname() override;

protected:
private:
    void FormShow() override;
    void bbtnUpdateClick();
    void LoadMyName();

    std::unique_ptr<Ui::TFrmMntMyname> ui;
    QString FShownName; // the stored facility name as shown (NULL: empty), untrimmed
};

// The facility name window while its opener shows it.
extern TFrmMntMyname *FrmMntMyname;

// Opens the facility name window over owner (settings menu, administrators).
void OpenMntMyname(QWidget *owner);
