#include "app/FrmLoginU.h"
#include "ui_FrmLoginU.h"

#include "app/FrmChgPassU.h"
#include "data/InitialPassword.h"
#include "data/SystemStore.h"
#include "data/UserRoles.h"
#include "data/UserStore.h"
#include "platform/core/AppPaths.h"
#include "platform/core/DbConnection.h"
#include "platform/core/DbError.h"
#include "platform/core/Log.h"
#include "platform/core/TextTrim.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/ErrorGuard.h"
#include "platform/widgets/UiHelpers.h"
#include "session/CommonU.h"
#include "session/Session.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>

namespace {

void warnLogin(QWidget *parent, const QString &text)
{
    Dialogs::warning(parent, QString(), text);
}

// Whether the server refused the login itself, the ID and password, rather than the PC
// reaching it as its settings say. By the server's SQLSTATE: 28P01 (the password, or an ID
// that no login has: the server answers both alike), and 28000 naming the login's own role
// (pg_hba admits no such role from this PC, or the role may not log in). A data source
// always asks for TLS (register-source.sh), so a 28000 is never about TLS, whose failures
// are the PC's own and carry no state. Without a state, the server's words in English or
// Japanese.
bool refusedTheLogin(const DbError &e, const QString &role)
{
    if (e.sqlState() == QLatin1String("28P01"))
        return true;
    if (e.sqlState() == QLatin1String("28000"))
        return e.text().contains(u'"' + role + u'"');
    static const QStringList passwordFailed{QStringLiteral("password authentication failed"),
                                            QStringLiteral("のパスワード認証に失敗しました")};
    return e.sqlState().isEmpty() && std::any_of(passwordFailed.begin(), passwordFailed.end(), [&](const QString &w) {
               return e.text().contains(w);
           });
}

} // namespace

TFrmLogin::TFrmLogin(QWidget *parent) : TFirstShowDialog(parent), ui(new Ui::TFrmLogin)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Title bands: navy at the top to blue at the bottom, white text without copies.
    QFont bandFont(QStringLiteral("ＭＳ Ｐゴシック"));
    bandFont.setPixelSize(16);
    for (TShadowLabel *band : {ui->slblUser, ui->slblPass}) {
        band->setFont(bandFont);
        QPalette pal = band->palette();
        pal.setColor(QPalette::Window, QColor(0, 0, 0xFF));
        pal.setColor(QPalette::WindowText, Qt::white);
        band->setPalette(pal);
        band->shadow()->setVisible(false);
        band->highlight()->setVisible(false);
    }
    new EnterMovesFocus(this);
    setInputMethodOff(ui->edtUser);
    setInputMethodOff(ui->edtPass);
    new FocusColour(ui->edtUser, QColor(0xB3, 0xFB, 0xFD));
    new FocusColour(ui->edtPass, QColor(0xB3, 0xFB, 0xFD));
    connect(ui->Button1, &QPushButton::clicked, this, &TFrmLogin::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmLogin::~TFrmLogin() = default;

void TFrmLogin::PrepareLogin()
{
    makePrivateFolder(session().SettingsDir);
    QString lastUser;
    if (OffersLastUser() && ReadIniString(QStringLiteral("OVODB"), QStringLiteral("USER"), lastUser))
        ui->edtUser->setText(lastUser);
}

const QString TFrmLogin::kLoginRefusal = QStringLiteral("ユーザーIDまたはパスワードが違います。");

QString TFrmLogin::StartFailureText()
{
    return QStringLiteral("データベースに障害が発生しました。\r\n"
                          "データベースのサーバー名、サーバーの証明書の設定を"
                          "システム担当者に確認してください。\r\n"
                          "詳しい内容は %1 に記録しました。")
        .arg(Log::filePath());
}

void TFrmLogin::FormShow()
{
    QTimer::singleShot(0, this, [this] {
        if (ui->edtUser->text().isEmpty())
            ui->edtUser->setFocus();
        else
            ui->edtPass->setFocus();
    });
}

void TFrmLogin::Button1Click()
{
    ++FintCnt;
    if (!CheckLogin()) {
        if (FintCnt >= MaxAttempts)
            reject();
        return;
    }
    accept();
}

// The server checks the ID and password: the user's own role logs in, on a connection of
// the login's own. A user already logged in keeps the program's connection until the new
// login has passed every step; the program's connection then becomes the login's.
bool TFrmLogin::CheckLogin()
{
    const QString userID = trimBlanks(ui->edtUser->text());
    const QString password = trimBlanks(ui->edtPass->text());
    if (const QString fault = TypedLoginFault(userID, password); !fault.isEmpty()) {
        RefuseLogin(fault);
        return false;
    }
    DbConnection login;
    if (!OpenAsUser(login, userID, password))
        return false;
    const std::optional<UserStore::TUserCurrent> user = ReadLoginUser(login);
    if (!user || !ReplaceInitialPassword(login, *user, password))
        return false;
    // Read once the user has their rank: the initial password reads nothing but its own row.
    if (!ErrorGuard::run(this, &login, [&] { KeepOffersLastUser(SystemStore::OffersLastUser(login)); }))
        return false;
    db().takeOver(login);
    session().LoginUserID = userID;
    session().LoginUserName = trimBlanks(user->USERNM);
    session().LoginUserRank = user->RANK;
    WriteIniString(QStringLiteral("OVODB"), QStringLiteral("USER"), session().LoginUserID);
    return true;
}

QString TFrmLogin::TypedLoginFault(const QString &userID, const QString &password)
{
    if (!UserRoles::fits(DatabaseName(), userID) || !UserRoles::plainCharacters(userID))
        return QStringLiteral("the user ID cannot name a database login");
    // Without a password the data source's own entry or the libpq password file would supply
    // one: a user logs in with the password they typed, or not at all.
    if (password.isEmpty())
        return QStringLiteral("no password was typed");
    return QString();
}

bool TFrmLogin::OpenAsUser(DbConnection &connection, const QString &userID, const QString &password)
{
    const QString role = UserRoles::loginRole(DatabaseName(), userID);
    try {
        connection.open(session().DBSource, password, role, session().DBName);
        return true;
    } catch (const DbError &e) {
        // The log keeps the server's state before its words.
        const QString text = e.text().simplified();
        const QString detail = e.sqlState().isEmpty() ? text : e.sqlState() + QStringLiteral(": ") + text;
        if (refusedTheLogin(e, role)) {
            RefuseLogin(detail);
            return false;
        }
        // The driver manager's own words: the next start asks for the data source again.
        if (text.contains(QLatin1String("Data source name not found")))
            ClearDBSettings();
        Log::failure(QStringLiteral("TFrmLogin.CheckLogin, data source \"%1\"").arg(session().DBSource),
                     QStringLiteral("データベースに接続できません。"), detail);
        Dialogs::warning(this, QStringLiteral("OVO2"), StartFailureText());
        return false;
    }
}

std::optional<UserStore::TUserCurrent> TFrmLogin::ReadLoginUser(DbConnection &connection)
{
    std::optional<UserStore::TUserCurrent> user;
    const bool read = ErrorGuard::run(this, &connection, [&] { user = UserStore::ReadOwn(connection); });
    if (read && !user)
        RefuseLogin(QStringLiteral("the login has no current row in the user master"));
    return read ? user : std::nullopt;
}

// The well-known initial password opens nothing until the user has set one of their own;
// without it the window stays for another login.
bool TFrmLogin::ReplaceInitialPassword(DbConnection &connection, const UserStore::TUserCurrent &user,
                                       const QString &password)
{
    const QString initial = trimBlanks(InitialPassword::value());
    if (!user.initialPassword && (initial.isEmpty() || password != initial))
        return true;
    if (ShowChgPass(this, connection, user))
        return true;
    ui->edtPass->clear();
    ui->edtPass->setFocus();
    return false;
}

// The server does not tell a wrong ID from a wrong password, and neither does the window; the
// server's words go to the log.
void TFrmLogin::RefuseLogin(const QString &detail)
{
    Log::failure(QStringLiteral("TFrmLogin.CheckLogin, user \"%1\"").arg(trimBlanks(ui->edtUser->text())),
                 kLoginRefusal, detail);
    warnLogin(this, kLoginRefusal);
    ui->edtPass->clear();
    ui->edtUser->setFocus();
}

bool ShowLogin()
{
    TFrmLogin frm;
    frm.PrepareLogin();
    return frm.exec() == QDialog::Accepted;
}
