#include "FrmReUserU.h"
#include "ui_FrmReUserU.h"

#include "RecordSetModel.h"
#include "Session.h"
#include "ShadoLbl.h"
#include "TextTrim.h"
#include "UiHelpers.h"
#include "UntDM.h"
#include "UserMaster.h"

#include <QCloseEvent>
#include <QShowEvent>

TFrmReUser *FrmReUser = nullptr;

namespace {

// Shares of the grid's width, column by column.
const double kColumnShares[] = {0.10, 0.05, 0.10, 0.10, 0.15, 0.05, 0.05, 0.10, 0.10, 0.10, 0.10};

} // namespace

TFrmReUser::TFrmReUser(QWidget *parent)
    : TFrmOBase(parent), ui(new Ui::TFrmReUser), ADOQMei(session().dmMAIN->ADOCPOST), dscMei(new RecordSetModel(this))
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

void TFrmReUser::showEvent(QShowEvent *event)
{
    TFrmOBase::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TFrmReUser::closeEvent(QCloseEvent *event)
{
    ADOQMei.close();
    TFrmOBase::closeEvent(event);
}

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
    FOldField.clear();
    FSortAsc = true;
    ui->edtID->setText(FstrUserID);
    ADOQMei.close();
    dscMei->setColumns({
        {QStringLiteral("USERID"), QStringLiteral("ID")},
        {QStringLiteral("RNO"), QStringLiteral("連番")},
        {QStringLiteral("PASSW"), QStringLiteral("パスワード"), MaskedPassword},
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
    FOldField = QStringLiteral("USERID");
    dscMei->sortByField(FOldField, Qt::AscendingOrder);
    pnlMainResize();
    ADOQMeiAfterScroll();
}

void TFrmReUser::OpenHistory()
{
    CursorGuard wait;
    ADOQMei.clear();
    ADOQMei.add(QStringLiteral("SELECT U.*"));
    ADOQMei.add(QStringLiteral(R"(,CAST((CASE WHEN U."RANK" = 0 THEN '一般')"));
    ADOQMei.add(QStringLiteral(R"(  WHEN U."RANK" = 1 THEN '更新')"));
    ADOQMei.add(QStringLiteral(R"(  WHEN U."RANK" = 2 THEN '管理' ELSE '' END) AS character varying(2)) AS RANKNM)"));
    ADOQMei.add(QStringLiteral(R"(,CAST((CASE WHEN U."DELKBN" = 0)"));
    ADOQMei.add(QStringLiteral(R"(  THEN '' ELSE '○' END) AS character varying(1)) AS DELNM)"));
    ADOQMei.add(QStringLiteral(R"(  FROM "OVO2"."M_SUSER" U)"));
    ADOQMei.add(QStringLiteral(R"( ORDER BY U."USERID", U."RNO")"));
    ADOQMei.open();
    dscMei->setRecordSet(ADOQMei.records());
    if (!dscMei->isEmpty())
        ui->dbgMei->setCurrentIndex(dscMei->index(dscMei->currentRow(), 0));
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
    style.text = selected ? QColor(0, 0, 0xFF) : QColor(Qt::black);
    if (dscMei->field(row, QStringLiteral("DELKBN")).asInteger() == 1)
        style.background = QColor(0xC0, 0xC0, 0xC0);
    else if (dscMei->field(row, QStringLiteral("ACTKBN")).asInteger() == 1)
        style.background = Qt::white;
    else
        style.background = QColor(0xD4, 0xD4, 0xD4);
}

void TFrmReUser::ADOQMeiAfterScroll()
{
    if (dscMei->isEmpty() || dscMei->currentRow() < 0) {
        ui->lblSts->setVisible(false);
        return;
    }
    auto status = [&](const QString &text, const QColor &background) {
        ui->lblSts->setText(text);
        QPalette pal = ui->lblSts->palette();
        pal.setColor(QPalette::Window, background);
        pal.setColor(QPalette::WindowText, Qt::white);
        ui->lblSts->setPalette(pal);
        ui->lblSts->setVisible(true);
    };
    if (dscMei->currentField(QStringLiteral("DELKBN")).asInteger() == 1)
        status(QStringLiteral("削除済"), QColor(0xFF, 0, 0));
    else if (dscMei->currentField(QStringLiteral("ACTKBN")).asInteger() == 1)
        ui->lblSts->setVisible(false);
    else
        status(QStringLiteral("修正済"), QColor(0, 0x80, 0));
}

void TFrmReUser::pnlMainResize()
{
    const int w = ui->dbgMei->width() - 22;
    int column = 0;
    for (double share : kColumnShares)
        ui->dbgMei->setColumnWidth(column++, int(w * share));
    // The stamps are shown whole, however narrow the window.
    for (int stamp : {7, 9})
        ui->dbgMei->widenToFit(stamp, QStringLiteral("0000/00/00 00:00:00"));
}
