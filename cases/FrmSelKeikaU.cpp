#include "cases/FrmSelKeikaU.h"
#include "ui_FrmSelKeikaU.h"

#include "cases/FrmInpKeikaU.h"

#include <QBoxLayout>

TFrmSelKeika *FrmSelKeika = nullptr;

namespace {

// The fixed columns, the row indicator and the scroll bar take 710 pixels of the grid;
// the progress text keeps at least 100.
int ProgressTextWidth(int gridWidth)
{
    return std::max(gridWidth - 710, 100);
}

const TRecordListWindow::ListKind kProgressList = {
    TRecordTable::Progress,
    QStringLiteral("身体拘束に関する経過記録"),
    {
        {u"№", u"RNO", Qt::AlignRight, 50},
        {u"日時", u"DTMC", Qt::AlignLeft, 140},
        {u"記録者", u"RECTANTO", Qt::AlignLeft, 100},
        {u"心身の状況", u"MBTEXT", Qt::AlignLeft, 140},
        {u"経過記録", u"RECTEXT", Qt::AlignLeft, 0},
        {u"拘束無", u"NODAYMK", Qt::AlignHCenter, 80},
        {u"除外ｱｲｳ", u"JRIYU1MK", Qt::AlignHCenter, 80},
        {u"除外算定", u"JRIYU2MK", Qt::AlignHCenter, 80},
    },
    ProgressTextWidth,
    OpenProgressRecordEntry,
    &TWindowOpeners::ProgressRecordReport,
};

} // namespace

TFrmSelKeika::TFrmSelKeika(QWidget *parent) : TRecordListWindow(parent, kProgressList), ui(new Ui::TFrmSelKeika)
{
    ui->setupUi(clientArea());
    // The delete button stands alone at the left end, the others next to the close button.
    addBottomButton(ui->bbtnDelete);
    auto *band = static_cast<QBoxLayout *>(pnlBottom()->layout());
    band->insertWidget(band->count() - 1, ui->pnlRightButtons);
    SetupList(ControlsOf(*ui));
}

TFrmSelKeika::~TFrmSelKeika() = default;

void OpenProgressRecords(QWidget *owner, int KNO)
{
    FrmSelKeika = new TFrmSelKeika(owner);
    FrmSelKeika->set_KNO(KNO);
    FrmSelKeika->exec();
    delete FrmSelKeika;
    FrmSelKeika = nullptr;
}
