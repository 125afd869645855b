#include "masters/FrmReUserU.h"
#include "ui_FrmReUserU.h"

#include "components/controls/ShadoLbl.h"
#include "data/UserStore.h"
#include "masters/MasterHistory.h"
#include "masters/UserMaster.h"
#include "platform/core/RecordSetModel.h"
#include "platform/core/TextTrim.h"
#include "platform/widgets/UiHelpers.h"

TFrmReUser *FrmReUser = nullptr;

TFrmReUser::TFrmReUser(QWidget *parent) : TFrmOBase(parent), ui(new Ui::TFrmReUser), dscMei(new RecordSetModel(this))
{
    ui->setupUi(clientArea());
    slblTitle()->setText(QStringLiteral("ユーザーメンテナンス履歴"));
    resize(1016, 478);
    setMinimumSize(600, 400);
    setInputMethodOff(ui->edtID);
    ui->lblSts->setVisible(false);

    ui->dbgMei->setRecordSetModel(dscMei);
    ui->dbgMei->setOnDrawColumnCell([this](int row, int column, bool selected, TDBGridEx::CellStyle &style) {
        dbgMeiDrawColumnCell(row, column, selected, style);
    });
    ui->dbgMei->installEventFilter(this);
    // The rows stay sorted by user ID: the titles take no clicks.
    connect(dscMei, &RecordSetModel::currentRowChanged, this, &TFrmReUser::ADOQMeiAfterScroll);
    new EnterPresses(ui->edtID, ui->bbtnFilter);
    ui->dbgMei->setFixedColor(TDBGridEx::SkyBlue);
    connect(ui->bbtnFilter, &QPushButton::clicked, this, &TFrmReUser::bbtnFilterClick);
}

TFrmReUser::~TFrmReUser() = default;

bool TFrmReUser::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->dbgMei && event->type() == QEvent::Resize)
        pnlMainResize();
    return TFrmOBase::eventFilter(watched, event);
}

void TFrmReUser::FormShow()
{
    InitGrid();
}

void TFrmReUser::InitGrid()
{
    ui->edtID->setText(FstrUserID);
    dscMei->setColumns({
        {QStringLiteral("USERID"), QStringLiteral("ID")},
        {QStringLiteral("RNO"), QStringLiteral("連番")},
        {QStringLiteral("USERID"), QStringLiteral("パスワード"), MaskedPassword},
        {QStringLiteral("USERKANA"), QStringLiteral("かな")},
        {QStringLiteral("USERNM"), QStringLiteral("ユーザー名")},
        {QStringLiteral("RANKNM"), QStringLiteral("権限")},
        {QStringLiteral("DELNM"), QStringLiteral("削除")},
        {QStringLiteral("INSDTM"), QStringLiteral("登録日時")},
        {QStringLiteral("INSUSERID"), QStringLiteral("登録ﾕｰｻﾞｰID")},
        {QStringLiteral("UPDDTM"), QStringLiteral("更新日時")},
        {QStringLiteral("UPDUSERID"), QStringLiteral("更新ﾕｰｻﾞｰID")},
    });
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    for (int column = 0; column < dscMei->columnCount(); ++column)
        ui->dbgMei->setColumnAlignment(column, left, left);
    ui->dbgMei->setColumnAlignment(1, Qt::AlignRight | Qt::AlignVCenter, left);
    ui->dbgMei->setColumnAlignment(5, Qt::AlignCenter, left);
    ui->dbgMei->setColumnAlignment(6, Qt::AlignCenter, left);
    OpenHistory();
    ApplyFilter();
    dscMei->sortByField(QStringLiteral("USERID"), Qt::AscendingOrder);
    pnlMainResize();
    ADOQMeiAfterScroll();
}

void TFrmReUser::OpenHistory()
{
    MasterHistory::ReadRows(this, ui->dbgMei, UserStore::History);
}

// An exact user ID, compared as a value: quotes or other characters typed in the filter
// are only characters.
void TFrmReUser::ApplyFilter()
{
    const QString userID = trimBlanks(ui->edtID->text());
    if (userID.isEmpty()) {
        dscMei->setFilter(nullptr);
        return;
    }
    dscMei->setFilter([userID](const RecordSet &rows, int row) {
        return rows.field(row, QStringLiteral("USERID")).asString() == userID;
    });
}

void TFrmReUser::bbtnFilterClick()
{
    OpenHistory();
    ApplyFilter();
}

void TFrmReUser::dbgMeiDrawColumnCell(int row, int, bool selected, TDBGridEx::CellStyle &style)
{
    MasterHistory::PaintRow(*dscMei, row, selected, style);
}

void TFrmReUser::ADOQMeiAfterScroll()
{
    ui->lblSts->setVisible(MasterHistory::ShowState(*dscMei, ui->lblSts));
}

void TFrmReUser::pnlMainResize()
{
    MasterHistory::SetColumnShares(ui->dbgMei, {0.10, 0.05, 0.10, 0.10, 0.15, 0.05, 0.05, 0.10, 0.10, 0.10, 0.10});
    // The stamps are shown whole, however narrow the window.
    for (int stamp : {7, 9})
        ui->dbgMei->widenToFit(stamp, QStringLiteral("0000/00/00 00:00:00"));
}
