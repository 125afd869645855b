#pragma once

#include "masters/FrmPgClientU.h"

#include <memory>

namespace Ui {
class TFrmBackUp;
}

// Backs the schema "OVO2" (or, for old servers, the whole database) up with pg_dump into
// the file OVO2<server time>.backup of a chosen folder. pg_dump reaches the program's own
// database as the logged-in user, with that user's rights and password.
class TFrmBackUp : public TFrmPgClient {
    Q_OBJECT
public:
    explicit TFrmBackUp(QWidget *parent = nullptr);
    ~TFrmBackUp() override;

private:
    void FormShow() override;
    void epbExePathClick();
    void spbOutPathClick();
    void bbtnParamSaveClick();
    void bbtnBackUpClick();

    void LoadSettings();
    // The database backed up is the program's own, as the user logged in to it.
    void ShowTarget();
    // Earlier versions kept a connection and its password for the backup; it is no longer
    // used, and the password goes.
    void ForgetStoredConnection();
    bool CheckInput();
    void RunBackup();

    std::unique_ptr<Ui::TFrmBackUp> ui;
    QPushButton *bbtnBackUp;
    QPushButton *bbtnParamSave;
    QString FstrOutPath; // the folder chosen last
};

// Opens the backup window modally.
void ShowBackUp(QWidget *owner);
