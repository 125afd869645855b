#pragma once

#include "data/UserStore.h"
#include "ui/FirstShowDialog.h"

#include <memory>
#include <optional>

class DbConnection;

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
    // Why an ID and password as typed cannot log in, for the log; empty when they may try.
    static QString TypedLoginFault(const QString &userID, const QString &password);
    // Opens connection as the user's own login; a failure has been told and logged.
    bool OpenAsUser(DbConnection &connection, const QString &userID, const QString &password);
    // The user's current row; none, told and logged, when the login has none or the read
    // failed.
    std::optional<UserStore::TUserCurrent> ReadLoginUser(DbConnection &connection);
    // Has a user who logged in with the initial password choose their own, which the
    // connection then logs in with; false when they did not.
    bool ReplaceInitialPassword(DbConnection &connection, const UserStore::TUserCurrent &user, const QString &password);
    void RefuseLogin(const QString &detail);

    std::unique_ptr<Ui::TFrmLogin> ui;
    int FintCnt = 0;
};

// The login window; true when a user logged in and the login context holds that user.
bool ShowLogin();
