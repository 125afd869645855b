#pragma once

#include "masters/FrmPgClientU.h"

#include <memory>

namespace Ui {
class TFrmRestore;
}

// Replaces the rows of the ten tables of the schema "OVO2" with those of a backup file made
// by pg_dump (either form of the backup window), taking nothing but the rows.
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
    void ShowTarget();
    bool CheckInput();
    void RunRestore();
    void forgetLoad();
    static QString RestoredText(const QStringList &usersWithoutLogin);

    std::unique_ptr<Ui::TFrmRestore> ui;
    QPushButton *bbtnBackUp;
    QPushButton *bbtnParamSave;
};

// Opens the restore window modally.
void ShowRestore(QWidget *owner);
