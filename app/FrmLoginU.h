#pragma once

#include "data/UserStore.h"
#include "ui/FirstShowDialog.h"

#include <memory>
#include <optional>

namespace Ui {
class TFrmLogin;
}

// Logs a user in: the server checks the ID and password, as the user's own database login
// (UserRoles). The program's connection is opened as that user; a successful login fills the
// login context and remembers the user ID.
class TFrmLogin : public TFirstShowDialog {
    Q_OBJECT
public:
    explicit TFrmLogin(QWidget *parent = nullptr);
    ~TFrmLogin() override;

    // Offers the last user's ID where the last login found that wanted. Reads nothing from the
    // database: nothing is, before a user is authenticated.
    void PrepareLogin();

    // Failed attempts after which the window gives up.
    static constexpr int MaxAttempts = 3;

    // What a user is told when the database cannot be reached: what to check, and where the
    // details are.
    static QString StartFailureText();
    // A wrong ID, a wrong password, a deleted user: one answer for all.
    static const QString kLoginRefusal;

protected:
    void FormShow() override;

private:
    void Button1Click();
    bool CheckLogin();
    void RefuseLogin(const QString &detail);

    std::unique_ptr<Ui::TFrmLogin> ui;
    int FintCnt = 0;
};

// The login window; true when a user logged in and the login context holds that user.
bool ShowLogin();
