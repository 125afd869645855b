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
#include "platform/core/ServerProbe.h"
#include "platform/core/TextTrim.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/ErrorGuard.h"
#include "platform/widgets/UiHelpers.h"
#include "session/CommonU.h"
#include "session/Session.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTimer>

namespace {

void warnLogin(QWidget *parent, const QString &text)
{
    Dialogs::warning(parent, QString(), text);
}

// What a server that answered says when the data source's settings, not the user, are wrong:
// the connection's message then tells the user to call the person who set the PC up.
bool isSettingsFault(const QString &driverText)
{
    static const QRegularExpression settings(
        QStringLiteral("SSL|certificate|database \"[^\"]*\" does not exist|Data source name not found"),
        QRegularExpression::CaseInsensitiveOption);
    return settings.match(driverText).hasMatch();
}

// Whether a server of the data source takes connections, so that a refused login was the
// server's answer to the ID and password.
bool serverAnswers()
{
    const QString source = session().DBSource;
    return ServerProbe::anotherAnswers(ServerProbe::named(DbConnection::dataSourceSetting(source, "Servername"),
                                                          DbConnection::dataSourceSetting(source, "Port")),
                                       QString(), 3000);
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

// The server checks the ID and password: the user's own role logs in. A user already logged in
// keeps their connection until the new login has passed every step; the program's connection
// then logs in as the new user.
bool TFrmLogin::CheckLogin()
{
    const QString userID = trimBlanks(ui->edtUser->text());
    QString password = trimBlanks(ui->edtPass->text());
    const QString role = UserRoles::loginRole(DatabaseName(), userID);
    DbConnection &program = db();
    DbConnection trial;
    DbConnection &connection = program.isOpen() ? trial : program;
    if (!UserRoles::fits(DatabaseName(), userID) || !UserRoles::plainCharacters(userID)) {
        RefuseLogin(QStringLiteral("the user ID cannot name a database login"));
        return false;
    }
    // Without a password the data source's own entry or the libpq password file would supply
    // one: a user logs in with the password they typed, or not at all.
    if (password.isEmpty()) {
        RefuseLogin(QStringLiteral("no password was typed"));
        return false;
    }
    try {
        connection.open(session().DBSource, password, role, session().DBName);
    } catch (const DbError &e) {
        QString detail = e.text();
        detail.replace(u'\r', u' ').replace(u'\n', u' ');
        if (detail.contains(QLatin1String("Data source name not found")))
            ClearDBSettings(); // the next start asks for the data source again
        if (isSettingsFault(detail) || !serverAnswers()) {
            Log::failure(QStringLiteral("TFrmLogin.CheckLogin, data source \"%1\"").arg(session().DBSource),
                         QStringLiteral("データベースに接続できません。"), detail.simplified());
            Dialogs::warning(this, QStringLiteral("OVO2"), StartFailureText());
            return false;
        }
        RefuseLogin(detail.simplified());
        return false;
    }

    std::optional<UserStore::TUserCurrent> user;
    const bool read = ErrorGuard::run(this, &connection, [&] { user = UserStore::ReadOwn(connection); });
    if (!read || !user) {
        connection.close();
        if (read)
            RefuseLogin(QStringLiteral("the login has no current row in the user master"));
        return false;
    }
    // The well-known initial password opens nothing until the user has set one of their own;
    // without it the window stays for another login.
    const QString initial = trimBlanks(InitialPassword::value());
    if (user->initialPassword || (!initial.isEmpty() && password == initial)) {
        const std::optional<QString> chosen = ShowChgPass(this, connection, *user);
        if (!chosen) {
            connection.close();
            ui->edtPass->clear();
            ui->edtPass->setFocus();
            return false;
        }
        password = *chosen;
    }
    // Read once the user has their rank: the initial password reads nothing but its own row.
    if (!ErrorGuard::run(this, &connection, [&] { KeepOffersLastUser(SystemStore::OffersLastUser(connection)); })) {
        connection.close();
        return false;
    }
    if (&connection == &trial) {
        trial.close();
        program.close();
        program.open(session().DBSource, password, role, session().DBName);
    }
    session().LoginUserID = userID;
    session().LoginUserName = trimBlanks(user->USERNM);
    session().LoginUserRank = user->RANK;
    WriteIniString(QStringLiteral("OVODB"), QStringLiteral("USER"), session().LoginUserID);
    return true;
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
