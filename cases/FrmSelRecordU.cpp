#include "cases/FrmSelRecordU.h"
#include "ui_FrmSelRecordU.h"

#include "cases/FrmInpRecordU.h"

#include <QBoxLayout>

TFrmSelRecord *FrmSelRecord = nullptr;

namespace {

// The fixed columns, the row indicator and the scroll bar take 990 pixels of the grid;
// a narrower rest gives the review text 100.
int ReviewTextWidth(int gridWidth)
{
    const int rest = gridWidth - 990;
    return rest < 80 ? 100 : rest;
}

const TRecordListWindow::ListKind kReviewList = {
    TRecordTable::Review,
    QStringLiteral("緊急やむを得ない身体拘束に関する経過観察・再検討記録"),
    {
        {u"№", u"RNO", Qt::AlignRight, 60},
        {u"日時", u"DTMC", Qt::AlignLeft, 140},
        {u"記録", u"KENTO", Qt::AlignLeft, 0},
        {u"参加者", u"MEMBER", Qt::AlignLeft, 240},
        {u"記録者", u"RECTANTO", Qt::AlignLeft, 200},
        {u"除外", u"JOGAIMK", Qt::AlignHCenter, 40},
        {u"拘束無", u"NODAYMK", Qt::AlignHCenter, 90},
        {u"除外ｱｲｳ", u"JRIYU1MK", Qt::AlignHCenter, 90},
        {u"除外算定", u"JRIYU2MK", Qt::AlignHCenter, 90},
    },
    ReviewTextWidth,
    OpenReviewRecordEntry,
    &TWindowOpeners::ReviewRecordReport,
};

} // namespace

TFrmSelRecord::TFrmSelRecord(QWidget *parent) : TRecordListWindow(parent, kReviewList), ui(new Ui::TFrmSelRecord)
{
    ui->setupUi(clientArea());
    // The delete button stands alone at the left end, the others next to the close button.
    addBottomButton(ui->pnlLeftButtons);
    auto *band = static_cast<QBoxLayout *>(pnlBottom()->layout());
    band->insertWidget(band->count() - 1, ui->pnlRightButtons);
    SetupList(ControlsOf(*ui));
}

TFrmSelRecord::~TFrmSelRecord() = default;

void OpenReviewRecords(QWidget *owner, int KNO)
{
    FrmSelRecord = new TFrmSelRecord(owner);
    FrmSelRecord->set_KNO(KNO);
    FrmSelRecord->exec();
    delete FrmSelRecord;
    FrmSelRecord = nullptr;
}
