#pragma once

#include "data/UserStore.h"
#include "ui/FirstShowDialog.h"

#include <memory>

namespace Ui {
class TFrmChgPass;
}

// Asks a user who logged in with the initial password for a password of their own and
// stores it as a new version of the user, over the row the login found.
class TFrmChgPass : public TFirstShowDialog {
    Q_OBJECT
public:
    TFrmChgPass(const UserStore::TUserCurrent &user, QWidget *parent = nullptr);
    ~TFrmChgPass() override;

protected:
    void FormShow() override;

private:
    void Button1Click();
    bool CheckInput();
    bool SavePassword();

    std::unique_ptr<Ui::TFrmChgPass> ui;
    UserStore::TUserCurrent FUser;
};

// The window for user; true once the new password is stored.
bool ShowChgPass(QWidget *parent, const UserStore::TUserCurrent &user);
