#pragma once

#include "FrmPgClientU.h"

#include <memory>

namespace Ui {
class TFrmRestore;
}

// Replaces the schema "OVO2" (or, for old servers, the objects of the whole database) with
// those of a backup file, through pg_restore.
class TFrmRestore : public TFrmPgClient {
    Q_OBJECT
public:
    explicit TFrmRestore(QWidget *parent = nullptr);
    ~TFrmRestore() override;

private:
    void FormShow() override;
    void epbExePathClick();
    void SpeedButton1Click();
    void bbtnParamSaveClick();
    void bbtnBackUpClick();

    void LoadSettings();
    bool CheckInput();
    void RunRestore();

    std::unique_ptr<Ui::TFrmRestore> ui;
    QPushButton *bbtnBackUp;
    QPushButton *bbtnParamSave;
};

// Opens the restore window modally.
void ShowRestore(QWidget *owner);
