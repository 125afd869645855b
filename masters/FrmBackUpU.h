#pragma once

#include "masters/FrmPgClientU.h"

#include <memory>

namespace Ui {
class TFrmBackUp;
}

// Backs the schema "OVO2" (or, for old servers, the whole database) up with pg_dump into
// the file OVO2<server time>.backup of a chosen folder.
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
    bool CheckInput();
    void RunBackup();

    // The connection pg_dump logs in with: fields kept in the settings section "BACKUP",
    // the password in the desktop keyring.
    void LoadConnectionSettings();
    void SaveConnectionSettings();
    bool CheckConnectionInput();
    TPgConnection Connection() const;
    // Adds the connection to the password file (throws when it cannot be written).
    void WritePgPass();

    std::unique_ptr<Ui::TFrmBackUp> ui;
    QPushButton *bbtnBackUp;
    QPushButton *bbtnParamSave;
    QString FstrOutPath; // the folder chosen last
};

// Opens the backup window modally.
void ShowBackUp(QWidget *owner);
