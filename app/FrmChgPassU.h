#pragma once

#include "data/UserStore.h"
#include "ui/FirstShowDialog.h"

class DbConnection;

#include <memory>
#include <optional>

namespace Ui {
class TFrmChgPass;
}

// Asks a user who logged in with the initial password for a password of their own: their
// role's new password, sent as a SCRAM verifier, and a new version of the user over the row the
// login found, on the connection the user logged in with.
class TFrmChgPass : public TFirstShowDialog {
    Q_OBJECT
public:
    TFrmChgPass(DbConnection &connection, const UserStore::TUserCurrent &user, QWidget *parent = nullptr);
    // The new password, once it is stored.
    QString NewPassword() const;
    ~TFrmChgPass() override;

protected:
    void FormShow() override;

private:
    void Button1Click();
    bool CheckInput();
    bool SavePassword();

    std::unique_ptr<Ui::TFrmChgPass> ui;
    DbConnection &FConnection;
    UserStore::TUserCurrent FUser;
};

// The window for user on connection; the new password once it is stored (the connection then
// logs in with it when it reconnects), nothing when the user gave up or the write was refused.
std::optional<QString> ShowChgPass(QWidget *parent, DbConnection &connection, const UserStore::TUserCurrent &user);
