#include "masters/FrmMntUserU.h"
#include "ui_FrmMntUserU.h"

#include "components/controls/ShadoLbl.h"
#include "data/UserRoles.h"
#include "data/UserStore.h"
#include "masters/FrmReUserU.h"
#include "masters/MasterHistory.h"
#include "masters/UserMaster.h"
#include "platform/core/DbConnection.h"
#include "platform/core/DbError.h"
#include "platform/core/RecordSetModel.h"
#include "platform/core/ScramVerifier.h"
#include "platform/core/TextTrim.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/ErrorGuard.h"
#include "platform/widgets/UiHelpers.h"
#include "session/CommonU.h"
#include "session/Session.h"
#include "ui/WindowOpeners.h"

#include <QButtonGroup>
#include <QFocusEvent>

TFrmMntUser *FrmMntUser = nullptr;

namespace {

const QString kLastAdministratorRankRefusal = QStringLiteral("管理者は最低一人は必要です。権限の変更はできません。");
const QString kLastAdministratorDeleteRefusal = QStringLiteral("管理者は最低一人は必要です。削除できません。");

void Refuse(QWidget *parent, const QString &text)
{
    Dialogs::warning(parent, AppTitle, text);
}

bool Ask(QWidget *parent, const QString &text)
{
    return Dialogs::question(parent, AppTitle, text, Dialogs::Icon::Information);
}

} // namespace

TFrmMntUser::TFrmMntUser(QWidget *parent)
    : TFrmOBase(parent), ui(new Ui::TFrmMntUser), rgrpRank(new QButtonGroup(this)), dscMei(new RecordSetModel(this))
{
    ui->setupUi(clientArea());
    slblTitle()->setText(QStringLiteral("ユーザーメンテナンス"));
    addBottomButton(ui->pnlBottomButtons);
    resize(798, 478);
    setMinimumSize(600, 478);

    rgrpRank->addButton(ui->rbRank0, 0);
    rgrpRank->addButton(ui->rbRank1, 1);
    rgrpRank->addButton(ui->rbRank2, 2);
    setInputMethodOff(ui->edtID);
    setInputMethodOff(ui->edtPass);

    ui->dbgMei->setRecordSetModel(dscMei);
    ui->dbgMei->setFixedColor(TDBGridEx::SkyBlue);
    ui->dbgMei->setOnDrawColumnCell([this](int row, int column, bool selected, TDBGridEx::CellStyle &style) {
        dbgMeiDrawColumnCell(row, column, selected, style);
    });
    ui->dbgMei->installEventFilter(this);
    ui->edtID->installEventFilter(this);
    ui->dbgMei->setTitleSort(TDBGridEx::TitleSort::NotWhenEmpty);
    connect(dscMei, &RecordSetModel::currentRowChanged, this, &TFrmMntUser::ADOQMeiAfterScroll);
    connect(ui->bbtnInsert, &QPushButton::clicked, this, &TFrmMntUser::bbtnInsertClick);
    connect(ui->bbtnDelete, &QPushButton::clicked, this, &TFrmMntUser::bbtnDeleteClick);
    connect(ui->bbtnRe, &QPushButton::clicked, this, &TFrmMntUser::bbtnReClick);
    connect(ui->bbtnOut, &QPushButton::clicked, this, &TFrmMntUser::bbtnOutClick);
}

TFrmMntUser::~TFrmMntUser() = default;

bool TFrmMntUser::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->dbgMei && event->type() == QEvent::Resize)
        pnlMainResize();
    if (watched == ui->edtID && event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            // A focus change must not be crossed by an exception: a failing lookup is
            // reported here through the one failure path.
            ErrorGuard::run(this, &db(), [&] { edtIDExit(); });
        }
    }
    return TFrmOBase::eventFilter(watched, event);
}

void TFrmMntUser::FormShow()
{
    InitGrid();
}

void TFrmMntUser::InitGrid()
{
    dscMei->setColumns({
        {QStringLiteral("USERID"), QStringLiteral("ID")},
        {QStringLiteral("USERID"), QStringLiteral("パスワード"), MaskedPassword},
        {QStringLiteral("USERKANA"), QStringLiteral("かな")},
        {QStringLiteral("USERNM"), QStringLiteral("ユーザー名")},
        {QStringLiteral("RANKNM"), QStringLiteral("権限")},
    });
    OpenUserList();
    dscMei->sortByField(QStringLiteral("USERID"), Qt::AscendingOrder);
    pnlMainResize();
    ADOQMeiAfterScroll();
    ui->edtID->setFocus();
}

void TFrmMntUser::OpenUserList()
{
    MasterHistory::ReadRows(this, ui->dbgMei, UserStore::CurrentUsers);
}

void TFrmMntUser::ADOQMeiAfterScroll()
{
    if (FScrollDetached || dscMei->isEmpty() || dscMei->currentRow() < 0)
        return;
    ui->edtID->setText(dscMei->currentField(QStringLiteral("USERID")).asString());
    ui->edtPass->clear(); // a password is the user's role's: the server never gives it back
    ui->edtKana->setText(dscMei->currentField(QStringLiteral("USERKANA")).asString());
    ui->edtName->setText(dscMei->currentField(QStringLiteral("USERNM")).asString());
    if (QAbstractButton *rank = rgrpRank->button(dscMei->currentField(QStringLiteral("RANK")).asInteger()))
        rank->setChecked(true);
}

void TFrmMntUser::edtIDExit()
{
    const QString userID = trimBlanks(ui->edtID->text());
    if (!UserStore::ReadCurrent(db(), userID)) {
        ui->edtPass->clear();
        ui->edtKana->clear();
        ui->edtName->clear();
        ui->rbRank0->setChecked(true);
        return;
    }
    MoveToUser(userID);
}

// The first row, in the list's present order, whose ID begins with userID (any case).
void TFrmMntUser::MoveToUser(const QString &userID)
{
    for (int row = 0; row < dscMei->rowCount(); ++row) {
        if (dscMei->field(row, QStringLiteral("USERID")).asString().startsWith(userID, Qt::CaseInsensitive)) {
            dscMei->setCurrentRow(row);
            return;
        }
    }
}

void TFrmMntUser::dbgMeiDrawColumnCell(int, int, bool selected, TDBGridEx::CellStyle &style)
{
    style.background = selected ? QColor(0, 0, 0x80) : QColor(Qt::white);
    style.text = selected ? QColor(Qt::white) : QColor(Qt::black);
}

// The password column shows only a mask: the width it needs no more goes to the kana, so
// that a name's reading shows whole.
void TFrmMntUser::pnlMainResize()
{
    MasterHistory::SetColumnShares(ui->dbgMei, {0.17, 0.13, 0.30, 0.27, 0.13});
}

void TFrmMntUser::bbtnInsertClick()
{
    // The checks read the user's current row: a failed read is reported here, inside the
    // click, and what was typed stays.
    if (!ErrorGuard::passes(this, &db(), [this] { return CheckInput() && IsChanged(); }))
        return;
    const QString userID = trimBlanks(ui->edtID->text());
    const QString shownBefore =
        dscMei->currentRow() >= 0 ? dscMei->currentField(QStringLiteral("USERID")).asString() : QString();
    const bool saved = SaveUser();
    // The rank rules and the menus go by the session's rank: it follows a change of one's own.
    if (saved && userID == session().LoginUserID)
        session().LoginUserRank = static_cast<TUserRank>(rgrpRank->checkedId());
    // The list is read again and put on the saved user; the fields keep what was typed. A
    // new ID that could not be saved is in no row: the list stays where it was.
    bool listed = saved;
    if (!saved)
        ErrorGuard::run(this, &db(), [&] { listed = UserStore::ReadCurrent(db(), userID).has_value(); });
    FScrollDetached = true;
    OpenUserList();
    MoveToUser(listed ? userID : shownBefore);
    FScrollDetached = false;
    ui->edtID->setFocus();
}

bool TFrmMntUser::CheckInput()
{
    const QString userID = trimBlanks(ui->edtID->text());
    if (userID.isEmpty()) {
        Refuse(this, QStringLiteral("ユーザーＩＤが未入力です。"));
        ui->edtID->setFocus();
        return false;
    }
    const std::optional<UserStore::TUserCurrent> current = UserStore::ReadCurrent(db(), userID);
    const bool exists = current.has_value();
    const TUserRank currentRank = exists ? current->RANK : TUserRank::General;
    FCheckedRNO = exists ? current->RNO : 0;
    // An empty password keeps the current one; a new user needs one.
    if (!exists && trimBlanks(ui->edtPass->text()).isEmpty()) {
        Refuse(this, QStringLiteral("パスワードが未入力です。"));
        ui->edtPass->setFocus();
        return false;
    }
    if (!UserRoles::plainCharacters(userID)) {
        Refuse(this, QStringLiteral("ユーザーＩＤに次の記号は使えません。\r\n[]{}(),;?*=!@\\"));
        ui->edtID->setFocus();
        return false;
    }
    if (!UserRoles::fits(DatabaseName(), userID)) {
        Refuse(this, QStringLiteral("ユーザーＩＤが長すぎます。"));
        ui->edtID->setFocus();
        return false;
    }
    if (trimBlanks(ui->edtName->text()).isEmpty()) {
        Refuse(this, QStringLiteral("ユーザー名が未入力です。"));
        ui->edtName->setFocus();
        return false;
    }
    const auto rank = static_cast<TUserRank>(rgrpRank->checkedId());
    if (rank > session().LoginUserRank) {
        Refuse(this, kRankGrantRefusal);
        rgrpRank->checkedButton()->setFocus();
        return false;
    }
    if (exists && currentRank > session().LoginUserRank) {
        Refuse(this, kRankChangeRefusal);
        ui->edtID->setFocus();
        return false;
    }
    if (rank < TUserRank::Administrator && !UserStore::OtherAdministratorExists(db(), userID)) {
        Refuse(this, kLastAdministratorRankRefusal);
        rgrpRank->checkedButton()->setFocus();
        return false;
    }
    return Ask(this, QStringLiteral("更新します。\r\nよろしいですか？"));
}

bool TFrmMntUser::IsChanged()
{
    const std::optional<UserStore::TUserCurrent> current = UserStore::ReadCurrent(db(), trimBlanks(ui->edtID->text()));
    if (!current)
        return true;
    const QString typedPassword = trimBlanks(ui->edtPass->text());
    // A typed password is always new: the server keeps no password that could be compared.
    return !typedPassword.isEmpty() || current->USERKANA != ui->edtKana->text()
        || current->USERNM != ui->edtName->text() || static_cast<int>(current->RANK) != rgrpRank->checkedId();
}

// The new version replaces the user's current row as the checks found it; another PC's
// change since then is refused, and so is lowering the last administrator.
bool TFrmMntUser::SaveUser()
{
    TUserVersion version;
    version.USERID = trimBlanks(ui->edtID->text());
    version.USERKANA = ui->edtKana->text();
    version.USERNM = ui->edtName->text();
    version.RANK = static_cast<TUserRank>(rgrpRank->checkedId());
    const QString password = trimBlanks(ui->edtPass->text());
    const bool saved = ErrorGuard::run(this, &db(),
                                       [&] {
                                           if (!password.isEmpty())
                                               version.verifier = ScramVerifier::make(password);
                                           if (UserStore::SaveVersion(db(), version, FCheckedRNO)
                                               == UserStore::TUserRefusal::LastAdministrator)
                                               throw WriteRefused(kLastAdministratorRankRefusal);
                                       },
                                       {AppTitle, QStringLiteral("更新に失敗しました。")});
    // One's own new password is what the program's connection logs in with from now on.
    if (saved && !password.isEmpty() && version.USERID == session().LoginUserID)
        db().passwordChanged(password);
    return saved;
}

void TFrmMntUser::bbtnDeleteClick()
{
    if (!CheckDelete())
        return;
    DeleteUser();
    OpenUserList();
    ui->edtID->setFocus();
}

bool TFrmMntUser::CheckDelete()
{
    if (dscMei->isEmpty() || dscMei->currentRow() < 0) {
        Refuse(this, QStringLiteral("ユーザーが存在しません。"));
        return false;
    }
    const QString userID = dscMei->currentField(QStringLiteral("USERID")).asString();
    const auto rank = static_cast<TUserRank>(dscMei->currentField(QStringLiteral("RANK")).asInteger());
    if (userID == session().LoginUserID) {
        Refuse(this, QStringLiteral("自分自身（ログイン中）は削除できません。"));
        return false;
    }
    if (rank > session().LoginUserRank) {
        Refuse(this, kRankDeleteRefusal);
        return false;
    }
    if (rank == TUserRank::Administrator && !UserStore::OtherAdministratorExists(db(), userID)) {
        Refuse(this, kLastAdministratorDeleteRefusal);
        return false;
    }
    return Ask(this,
               QStringLiteral("ユーザーＩＤ「") + userID + QStringLiteral("」を削除します。\r\nよろしいですか？"));
}

bool TFrmMntUser::DeleteUser()
{
    const QString userID = dscMei->currentField(QStringLiteral("USERID")).asString();
    const int RNO = dscMei->currentField(QStringLiteral("RNO")).asInteger();
    return ErrorGuard::run(this, &db(),
                           [&] {
                               if (UserStore::Delete(db(), userID, RNO) == UserStore::TUserRefusal::LastAdministrator)
                                   throw WriteRefused(kLastAdministratorDeleteRefusal);
                           },
                           {AppTitle, QStringLiteral("削除に失敗しました。")});
}

void TFrmMntUser::bbtnReClick()
{
    FrmReUser = new TFrmReUser(this);
    FrmReUser->exec();
    delete FrmReUser;
    FrmReUser = nullptr;
}

void TFrmMntUser::bbtnOutClick()
{
    OpenWindow(WindowOpeners().UserList, this);
}

void OpenMntUser(QWidget *owner)
{
    FrmMntUser = new TFrmMntUser(owner);
    FrmMntUser->exec();
    delete FrmMntUser;
    FrmMntUser = nullptr;
}
