#include "app/FrmLoginU.h"
#include "ui_FrmLoginU.h"

#include "app/FrmChgPassU.h"
#include "data/InitialPassword.h"
#include "data/SystemStore.h"
#include "data/UserStore.h"
#include "platform/core/AppPaths.h"
#include "platform/core/DbConnection.h"
#include "platform/core/DbError.h"
#include "platform/core/Log.h"
#include "platform/core/PasswordHash.h"
#include "platform/core/TextTrim.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/UiHelpers.h"
#include "session/CommonU.h"
#include "session/Session.h"

#include <QCoreApplication>
#include <QTimer>
#include <sodium.h>

namespace {

void warnLogin(QWidget *parent, const QString &text)
{
    Dialogs::warning(parent, QString(), text);
}

// Compares two secrets in a time that does not depend on where they differ; hashing both
// first also hides their lengths.
bool sameSecret(const QString &a, const QString &b)
{
    unsigned char ha[crypto_generichash_BYTES], hb[crypto_generichash_BYTES];
    const QByteArray ba = a.toUtf8(), bb = b.toUtf8();
    crypto_generichash(ha, sizeof ha, reinterpret_cast<const unsigned char *>(ba.constData()), size_t(ba.size()),
                       nullptr, 0);
    crypto_generichash(hb, sizeof hb, reinterpret_cast<const unsigned char *>(bb.constData()), size_t(bb.size()),
                       nullptr, 0);
    return sodium_memcmp(ha, hb, sizeof ha) == 0;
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

bool TFrmLogin::PrepareLogin()
{
    makePrivateFolder(session().SettingsDir);
    try {
        DbConnection &connection = db();
        if (!connection.isOpen())
            connection.open(session().DBSource, session().DBPassword);

        const bool offerLastUser = SystemStore::OffersLastUser(connection);

        QString lastUser;
        if (ReadIniString(QStringLiteral("OVODB"), QStringLiteral("USER"), lastUser))
            ui->edtUser->setText(offerLastUser ? lastUser : QString());
        return true;
    } catch (const std::exception &e) {
        ClearDBSettings();
        // One line for the person who sets the PC up: the data source and the driver's words.
        const auto *dbError = dynamic_cast<const DbError *>(&e);
        QString detail = dbError ? dbError->text() : QString::fromUtf8(e.what());
        detail.replace(u'\r', u' ').replace(u'\n', u' ');
        Log::failure(QStringLiteral("TFrmLogin.PrepareLogin, data source \"%1\"").arg(session().DBSource),
                     QStringLiteral("データベースに障害が発生しました。"), detail.simplified());
        // The window is not on screen yet: the box goes to the middle of the screen.
        Dialogs::warning(nullptr, QStringLiteral("OVO2"), StartFailureText());
        return false;
    }
}

QString TFrmLogin::StartFailureText()
{
    return QStringLiteral("データベースに障害が発生しました。\r\n"
                          "データベースのサーバー名、サーバーの証明書、DBパスワードの設定を"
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
    const std::optional<UserStore::TUserCurrent> user = CheckLogin();
    if (!user) {
        if (FintCnt >= MaxAttempts)
            reject();
        return;
    }
    // The well-known initial password opens nothing until the user has set one of their own;
    // without it the window stays for another login.
    const QString initial = trimBlanks(InitialPassword::value());
    if (!initial.isEmpty() && trimBlanks(ui->edtPass->text()) == initial && !ShowChgPass(this, *user)) {
        ui->edtPass->clear();
        ui->edtPass->setFocus();
        return;
    }
    session().LoginUserID = trimBlanks(ui->edtUser->text());
    session().LoginUserName = trimBlanks(user->USERNM);
    session().LoginUserRank = user->RANK;
    WriteIniString(QStringLiteral("OVODB"), QStringLiteral("USER"), session().LoginUserID);
    accept();
}

// The current row of the user when the ID and password are right. A database failure is
// not caught here: the application reports it and the window stays open for another try.
std::optional<UserStore::TUserCurrent> TFrmLogin::CheckLogin()
{
    const QString userID = trimBlanks(ui->edtUser->text());
    const QString password = trimBlanks(ui->edtPass->text());
    const std::optional<UserStore::TUserCurrent> user = UserStore::ReadCurrent(db(), userID);
    if (!user) {
        warnLogin(this, QStringLiteral("未登録ユーザーです。"));
        ui->edtUser->setFocus();
        return std::nullopt;
    }
    if (trimBlanks(user->USERID) != userID) {
        warnLogin(this, QStringLiteral("ユーザーIDが違います。大文字小文字を確認してください。"));
        ui->edtUser->setFocus();
        return std::nullopt;
    }
    const QString stored = trimBlanks(user->PASSW);
    const bool hashed = PasswordHash::isHash(stored);
    if (hashed ? !PasswordHash::verify(stored, password) : !sameSecret(stored, password)) {
        warnLogin(this, QStringLiteral("パスワードが違います。"));
        ui->edtPass->setFocus();
        return std::nullopt;
    }
    // A password still stored in clear text is replaced by its hash on its first good use,
    // in the older versions of the user as well.
    if (!hashed)
        UserStore::HashClearTextPasswords(db(), userID);
    return user;
}

bool ShowLogin()
{
    TFrmLogin frm;
    if (!frm.PrepareLogin()) {
        // Without a working database the program cannot go on; the next start asks for
        // the data source again.
        QCoreApplication::quit();
        return false;
    }
    return frm.exec() == QDialog::Accepted;
}
