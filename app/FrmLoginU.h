#pragma once

#include "data/UserStore.h"
#include "ui/FirstShowDialog.h"

#include <memory>
#include <optional>

namespace Ui {
class TFrmLogin;
}

// Logs a user in. PrepareLogin opens the program's connection when it is not open yet;
// a successful login fills the login context and remembers the user ID.
class TFrmLogin : public TFirstShowDialog {
    Q_OBJECT
public:
    explicit TFrmLogin(QWidget *parent = nullptr);
    ~TFrmLogin() override;

    // False when the database cannot be reached; the stored source and password are then
    // emptied and the user has been told.
    bool PrepareLogin();

    // Failed attempts after which the window gives up.
    static constexpr int MaxAttempts = 3;

    // What a user is told when the database cannot be reached at the start: what to check,
    // and where the details are.
    static QString StartFailureText();

protected:
    void FormShow() override;

private:
    void Button1Click();
    std::optional<UserStore::TUserCurrent> CheckLogin();

    std::unique_ptr<Ui::TFrmLogin> ui;
    int FintCnt = 0;
};

// The login window; true when a user logged in and the login context holds that user.
bool ShowLogin();
