#include "masters/FrmReKanjaU.h"
#include "ui_FrmReKanjaU.h"

#include "components/controls/JapaneseEra.h"
#include "components/controls/WakuLabel.h"
#include "data/DbDate.h"
#include "data/PatientStore.h"
#include "masters/MasterHistory.h"
#include "platform/core/RecordSetModel.h"
#include "platform/widgets/UiHelpers.h"

TFrmReKanja *FrmReKanja = nullptr;

namespace {

QString StampText(const DbField &value)
{
    const std::optional<QDateTime> stamp = DbDate::optionalDateTime(value);
    return stamp ? stamp->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

} // namespace

TFrmReKanja::TFrmReKanja(QWidget *parent) : TFrmOBase(parent), ui(new Ui::TFrmReKanja), dscMei(new RecordSetModel(this))
{
    ui->setupUi(clientArea());
    slblTitle()->setText(QStringLiteral("患者メンテナンス履歴"));
    resize(910, 478);
    setMinimumSize(600, 400);

    ui->nedtID->setFigure(0);
    ui->nedtID->setLimit(true);
    ui->nedtID->setMin(0);
    ui->nedtID->setMax(9999999999.0L);
    ui->nedtID->setMaxIntLength(10);
    ui->nedtID->setZeroVisible(false);
    for (TWakuLabel *label : ui->pnlDetail->findChildren<TWakuLabel *>()) {
        label->setAutoSize(false);
        label->setOutline(true);
    }
    ui->shpSts->setVisible(false);

    ui->dbgMei->setRecordSetModel(dscMei);
    ui->dbgMei->setOnDrawColumnCell([this](int row, int column, bool selected, TDBGridEx::CellStyle &style) {
        dbgMeiDrawColumnCell(row, column, selected, style);
    });
    ui->dbgMei->installEventFilter(this);
    ui->dbgMei->setTitleSort(TDBGridEx::TitleSort::NotWhenEmpty);
    connect(dscMei, &RecordSetModel::currentRowChanged, this, &TFrmReKanja::ADOQMeiAfterScroll);
    new EnterPresses(ui->nedtID, ui->bbtnFilter);
    ui->dbgMei->setFixedColor(TDBGridEx::SkyBlue);
    connect(ui->bbtnFilter, &QPushButton::clicked, this, &TFrmReKanja::bbtnFilterClick);
}

TFrmReKanja::~TFrmReKanja() = default;

bool TFrmReKanja::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->dbgMei && event->type() == QEvent::Resize)
        pnlMainResize();
    return TFrmOBase::eventFilter(watched, event);
}

void TFrmReKanja::FormShow()
{
    InitGrid();
}

void TFrmReKanja::InitGrid()
{
    ui->nedtID->setAsInteger(FintID);
    dscMei->setColumns({
        {QStringLiteral("ID"), QStringLiteral("患者番号")},
        {QStringLiteral("RNO"), QStringLiteral("連番")},
        {QStringLiteral("KANA"), QStringLiteral("カナ")},
        {QStringLiteral("NAME"), QStringLiteral("氏名")},
        {QStringLiteral("DELNM"), QStringLiteral("削除")},
        {QStringLiteral("INSDTM"), QStringLiteral("登録日時")},
        {QStringLiteral("INSUSERID"), QStringLiteral("登録ﾕｰｻﾞｰID")},
    });
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    for (int column = 0; column < dscMei->columnCount(); ++column)
        ui->dbgMei->setColumnAlignment(column, left, left);
    ui->dbgMei->setColumnAlignment(0, right, left);
    ui->dbgMei->setColumnAlignment(1, right, left);
    ui->dbgMei->setColumnAlignment(4, Qt::AlignCenter, left);
    OpenHistory();
    ApplyFilter();
    dscMei->sortByField(QStringLiteral("ID"), Qt::AscendingOrder);
    pnlMainResize();
    ADOQMeiAfterScroll();
}

void TFrmReKanja::OpenHistory()
{
    MasterHistory::ReadRows(this, ui->dbgMei, PatientStore::History);
}

void TFrmReKanja::ApplyFilter()
{
    const qint64 id = ui->nedtID->asInt64();
    if (id == 0) {
        dscMei->setFilter(nullptr);
        return;
    }
    dscMei->setFilter(
        [id](const RecordSet &rows, int row) { return rows.field(row, QStringLiteral("ID")).asInt64() == id; });
}

void TFrmReKanja::bbtnFilterClick()
{
    OpenHistory();
    ApplyFilter();
}

void TFrmReKanja::dbgMeiDrawColumnCell(int row, int, bool selected, TDBGridEx::CellStyle &style)
{
    MasterHistory::PaintRow(*dscMei, row, selected, style);
}

void TFrmReKanja::ADOQMeiAfterScroll()
{
    const QList<TWakuLabel *> details = {ui->lblID,     ui->lblKANA,     ui->lblNAME, ui->lblBIRTH,  ui->lblSEX,
                                         ui->lblPOSTCD, ui->lblADR1,     ui->lblADR2, ui->lblTEL,    ui->lblFAX,
                                         ui->lblKEITAI, ui->lblMAIL,     ui->lblBIKO, ui->lblINSDTM, ui->lblINSUSERID,
                                         ui->lblUPDDTM, ui->lblUPDUSERID};
    ui->shpSts->setVisible(MasterHistory::ShowState(*dscMei, ui->lblSts));
    if (dscMei->isEmpty() || dscMei->currentRow() < 0) {
        for (TWakuLabel *label : details)
            label->clear();
        return;
    }
    auto field = [&](const char *name) { return dscMei->currentField(QLatin1String(name)); };

    ui->lblID->setText(field("ID").asString());
    ui->lblKANA->setText(field("KANA").asString());
    ui->lblNAME->setText(field("NAME").asString());
    const DbField birth = field("BIRTH");
    ui->lblBIRTH->setText(
        birth.isNull() ? QString() : JapaneseEra::format(birth.asDate(), QStringLiteral("gge\"年\"m\"月\"d\"日\"")));
    ui->lblSEX->setText(field("SEX").asInteger() != 0 ? QStringLiteral("女性") : QStringLiteral("男性"));
    ui->lblPOSTCD->setText(field("POSTCD").asString());
    ui->lblADR1->setText(field("ADR1").asString());
    ui->lblADR2->setText(field("ADR2").asString());
    ui->lblTEL->setText(field("TEL").asString());
    ui->lblFAX->setText(field("FAX").asString());
    ui->lblKEITAI->setText(field("KEITAI").asString());
    ui->lblMAIL->setText(field("MAIL").asString());
    ui->lblBIKO->setText(field("BIKO").asString());
    ui->lblINSDTM->setText(StampText(field("INSDTM")));
    ui->lblINSUSERID->setText(field("INSUSERID").asString());
    ui->lblUPDDTM->setText(StampText(field("UPDDTM")));
    ui->lblUPDUSERID->setText(field("UPDUSERID").asString());
}

void TFrmReKanja::pnlMainResize()
{
    // The last column takes the first one's share.
    MasterHistory::SetColumnShares(ui->dbgMei, {0.15, 0.08, 0.12, 0.25, 0.07, 0.18, 0.15});
    // The stamp is shown whole, however narrow the window.
    ui->dbgMei->widenToFit(5, QStringLiteral("0000/00/00 00:00:00"));
}
