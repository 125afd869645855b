#include "app/FrmChgPassU.h"
#include "ui_FrmChgPassU.h"

#include "data/InitialPassword.h"
#include "data/WriteRefusals.h"
#include "platform/core/PasswordHash.h"
#include "platform/core/TextTrim.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/ErrorGuard.h"
#include "platform/widgets/UiHelpers.h"
#include "session/CommonU.h"
#include "session/Session.h"

#include <QTimer>

namespace {

void warnPassword(QWidget *parent, const QString &text)
{
    Dialogs::warning(parent, QString(), text);
}

} // namespace

TFrmChgPass::TFrmChgPass(const UserStore::TUserCurrent &user, QWidget *parent)
    : TFirstShowDialog(parent), ui(new Ui::TFrmChgPass), FUser(user)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(AppTitle);
    new EnterMovesFocus(this);
    for (QLineEdit *edit : {ui->edtNew, ui->edtConfirm}) {
        setInputMethodOff(edit);
        new FocusColour(edit, QColor(0xB3, 0xFB, 0xFD));
    }
    connect(ui->Button1, &QPushButton::clicked, this, &TFrmChgPass::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmChgPass::~TFrmChgPass() = default;

void TFrmChgPass::FormShow()
{
    QTimer::singleShot(0, ui->edtNew, qOverload<>(&QWidget::setFocus));
}

// A refused or failed write has been reported; the user logs in again.
void TFrmChgPass::Button1Click()
{
    if (!CheckInput())
        return;
    if (SavePassword())
        accept();
    else
        reject();
}

// The rules of user maintenance (a password, blanks at its ends not counted, of at most 24
// characters), typed twice alike, and not the initial password again.
bool TFrmChgPass::CheckInput()
{
    const QString password = trimBlanks(ui->edtNew->text());
    if (password.isEmpty()) {
        warnPassword(this, QStringLiteral("パスワードが未入力です。"));
        ui->edtNew->setFocus();
        return false;
    }
    if (password != trimBlanks(ui->edtConfirm->text())) {
        warnPassword(this, QStringLiteral("確認のために入力したパスワードが一致しません。"));
        ui->edtConfirm->setFocus();
        return false;
    }
    if (password == trimBlanks(InitialPassword::value())) {
        warnPassword(this, QStringLiteral("初期パスワードは使えません。別のパスワードを入力してください。"));
        ui->edtNew->setFocus();
        return false;
    }
    return true;
}

// A new version of the user as the login found it; another PC's change of the user since
// then is refused, and the user logs in again.
bool TFrmChgPass::SavePassword()
{
    TUserVersion version;
    version.USERID = trimBlanks(FUser.USERID);
    version.USERKANA = FUser.USERKANA;
    version.USERNM = FUser.USERNM;
    version.RANK = FUser.RANK;
    return ErrorGuard::run(this, &db(), [&] {
        version.PASSW = PasswordHash::hash(trimBlanks(ui->edtNew->text()));
        if (UserStore::SaveVersion(db(), version, FUser.RNO, version.USERID) != UserStore::TUserRefusal::None)
            RefuseWrite(TWriteRefusal::ChangedElsewhere);
    });
}

bool ShowChgPass(QWidget *parent, const UserStore::TUserCurrent &user)
{
    TFrmChgPass frm(user, parent);
    return frm.exec() == QDialog::Accepted;
}
