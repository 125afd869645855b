/*
 * Lists the review records of one case in a sortable grid and runs the actions on them.
 * OpenReviewRecords creates the window, sets the case number and shows it modally. The first
 * non-spontaneous show runs InitForm, which fills the case header through ADOQ, sets up the
 * columns from kColumns and loads the rows into ADOQMei and the dscMei model. Entry, deletion and
 * the exclusion days each end in Requery, which reloads through OpenList and selects the record
 * worked on again. FOldField and FSortAsc keep the sort of the last title click.
 */
#include "FrmSelRecordU.h"
#include "ui_FrmSelRecordU.h"

#include "CommonU.h"
#include "DayMarks.h"
#include "ErrorGuard.h"
#include "FrmInpRecordU.h"
#include "RecordCommon.h"
#include "RecordSetModel.h"
#include "ShadoLbl.h"
#include "UiHelpers.h"
#include "UntDM.h"
#include "WindowOpeners.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QShowEvent>

TFrmSelRecord *FrmSelRecord = nullptr;

namespace {

struct ListColumn {
    const char16_t *title;
    const char16_t *field;
    Qt::Alignment alignment;
    int width; // 0: the record text, which takes what the others leave
};

// The array index equals the grid column index used in InitForm and pnlMainResize; KENTO alone has
// width 0 and takes the rest.
const ListColumn kColumns[] = {
    {u"№", u"RNO", Qt::AlignRight, 60},
    {u"日時", u"DTMC", Qt::AlignLeft, 140},
    {u"記録", u"KENTO", Qt::AlignLeft, 0},
    {u"参加者", u"MEMBER", Qt::AlignLeft, 240},
    {u"記録者", u"RECTANTO", Qt::AlignLeft, 200},
    {u"除外", u"JOGAIMK", Qt::AlignHCenter, 40},
    {u"拘束無", u"NODAYMK", Qt::AlignHCenter, 90},
    {u"除外ｱｲｳ", u"JRIYU1MK", Qt::AlignHCenter, 90},
    {u"除外算定", u"JRIYU2MK", Qt::AlignHCenter, 90},
};
// The eight fixed widths add up to 950, 40 less than this; pnlMainResize gives KENTO the panel
// width minus this value.
constexpr int kFixedColumnsWidth = 990;

const QColor kDeletedColour(212, 212, 212);
const QColor kSelectedText(0x00, 0x00, 0xFF);

} // namespace

TFrmSelRecord::TFrmSelRecord(QWidget *parent)
    : TFrmOBase(parent), ui(new Ui::TFrmSelRecord), ADOQMei(dmMAIN->ADOCPOST), ADOQ(dmMAIN->ADOCPOST),
      dscMei(new RecordSetModel(this))
{
    ui->setupUi(clientArea());
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowState(Qt::WindowMaximized);
    slblTitle()->setText(QStringLiteral("緊急やむを得ない身体拘束に関する経過観察・再検討記録"));
    StyleCaseHeader(ui->pnlHeader);
    // The delete button stands alone at the left end, the others next to the close button.
    addBottomButton(ui->pnlLeftButtons);
    // The cast needs pnlBottom's layout to be a QBoxLayout; inserting at count() - 1 puts the
    // right-hand panel just before the layout's last item.
    auto *band = static_cast<QBoxLayout *>(pnlBottom()->layout());
    band->insertWidget(band->count() - 1, ui->pnlRightButtons);

    // The grid's column argument is ignored: the colours come only from the row's DELKBN and the
    // selection.
    ui->dbgMei->setOnDrawColumnCell([this](int row, int, bool selected, TDBGridEx::CellStyle &style) {
        dbgMeiDrawColumnCell(row, selected, style);
    });
    connect(ui->dbgMei, &TDBGridEx::titleClick, this, &TFrmSelRecord::dbgMeiTitleClick);
    connect(ui->dbgMei, &QAbstractItemView::doubleClicked, this, &TFrmSelRecord::bbtnUpdateClick);
    ui->pnlMain->installEventFilter(this);

    connect(ui->cbDel, &QCheckBox::clicked, this, &TFrmSelRecord::cbDelClick);
    connect(ui->bbtnInput, &QPushButton::clicked, this, &TFrmSelRecord::bbtnInputClick);
    connect(ui->bbtnUpdate, &QPushButton::clicked, this, &TFrmSelRecord::bbtnUpdateClick);
    connect(ui->bbtnDelete, &QPushButton::clicked, this, &TFrmSelRecord::bbtnDeleteClick);
    connect(ui->bbtnPrint, &QPushButton::clicked, this, &TFrmSelRecord::bbtnPrintClick);
    connect(ui->bbtnJogai, &QPushButton::clicked, this, &TFrmSelRecord::bbtnJogaiClick);
}

TFrmSelRecord::~TFrmSelRecord() = default;

void TFrmSelRecord::showEvent(QShowEvent *event)
{
    TFrmOBase::showEvent(event);
    // Spontaneous show events come from the window system, a restore from minimized for instance,
    // and would otherwise reload the list.
    if (!event->spontaneous())
        InitForm();
}

void TFrmSelRecord::closeEvent(QCloseEvent *event)
{
    ADOQMei.close();
    TFrmOBase::closeEvent(event);
}

bool TFrmSelRecord::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->pnlMain && event->type() == QEvent::Resize)
        pnlMainResize();
    return TFrmOBase::eventFilter(watched, event);
}

void TFrmSelRecord::InitForm()
{
    FOldField.clear();
    FSortAsc = true;
    // The window is painted before the queries run.
    QCoreApplication::processEvents();

    ErrorGuard::run(this, &dmMAIN->ADOCPOST, [this] {
        ShowCaseHeader(ADOQ, FKNO, THourStyle::List, {ui->lblID, ui->lblKNJNM, ui->lblSTRDTM, ui->lblENDDTM});

        QVector<RecordSetModel::Column> columns;
        for (const ListColumn &c : kColumns)
            columns.append({QString::fromUtf16(c.field), QString::fromUtf16(c.title)});
        dscMei->setColumns(columns);
        ui->dbgMei->setRecordSetModel(dscMei);
        for (int i = 0; i < int(std::size(kColumns)); ++i)
            ui->dbgMei->setColumnAlignment(i, kColumns[i].alignment | Qt::AlignVCenter, Qt::AlignLeft | Qt::AlignVCenter);
        // Follows setColumns because pnlMainResize returns early while the model has no columns,
        // as it does for resizes before the first show.
        pnlMainResize();

        OpenList();
        // Reset after the load so the rows keep their loaded order and the first title click sorts
        // ascending.
        FOldField.clear();
        FSortAsc = true;
        dscMei->clearSort();
        if (!dscMei->isEmpty())
            ui->dbgMei->setCurrentIndex(dscMei->index(dscMei->currentRow(), 0));
    });
}

void TFrmSelRecord::OpenList()
{
    CursorGuard wait;
    ADOQMei.close();
    ADOQMei.clear();
    // The check box's state goes into the statement for the review table, so deleted rows can be
    // listed and drawn grey.
    BuildRecordList(ADOQMei, TRecordTable::Review, FKNO, ui->cbDel->isChecked());
    ADOQMei.open();
    dscMei->setRecordSet(ADOQMei.records());
}

// Re-reads the rows and moves to record RNO when it is listed.
void TFrmSelRecord::Requery(int RNO)
{
    OpenList();
    if (!dscMei->isEmpty() && dscMei->locate(QStringLiteral("RNO"), RNO))
        ui->dbgMei->setCurrentIndex(dscMei->index(dscMei->currentRow(), 0));
}

void TFrmSelRecord::cbDelClick()
{
    // A plain reload: unlike Requery it selects no record afterwards.
    OpenList();
}

void TFrmSelRecord::OpenEntry(int RNO)
{
    // Read again only when the entry window returns true.
    if (OpenReviewRecordEntry(this, FKNO, RNO))
        Requery(RNO);
}

void TFrmSelRecord::bbtnInputClick()
{
    // RNO 0 opens the entry window for a new record.
    OpenEntry(0);
}

void TFrmSelRecord::bbtnUpdateClick()
{
    // With no current row nothing opens; this handler is also reached by a double-click on the
    // grid.
    if (dscMei->isEmpty() || dscMei->currentRow() < 0)
        return;
    OpenEntry(dscMei->currentField(QStringLiteral("RNO")).asInteger());
}

void TFrmSelRecord::bbtnDeleteClick()
{
    if (dscMei->isEmpty() || dscMei->currentRow() < 0)
        return;
    const int RNO = dscMei->currentField(QStringLiteral("RNO")).asInteger();
    // The row's current deletion state goes along to DeleteRecord; on a false result the list is
    // left unread.
    const bool rowDeleted = dscMei->currentField(QStringLiteral("DELKBN")).asInteger() == 1;
    if (!DeleteRecord(this, ADOQ, TRecordTable::Review, FKNO, RNO, rowDeleted))
        return;
    // Still part of the deletion: a failing re-read is reported like the statement.
    ErrorGuard::run(this, &dmMAIN->ADOCPOST, [&] { Requery(RNO); });
}

void TFrmSelRecord::bbtnPrintClick()
{
    if (dscMei->isEmpty())
        return;
    if (const auto &open = WindowOpeners().ReviewRecordReport)
        open(this, FKNO);
}

void TFrmSelRecord::bbtnJogaiClick()
{
    const auto &open = WindowOpeners().ExclusionDays;
    if (!open)
        return;
    open(this, FKNO, QDate());
    // Read after the exclusion window closes, so the current record is selected again; an empty
    // list gives 0.
    const int RNO = dscMei->isEmpty() ? 0 : dscMei->currentField(QStringLiteral("RNO")).asInteger();
    Requery(RNO);
}

void TFrmSelRecord::dbgMeiDrawColumnCell(int row, bool selected, TDBGridEx::CellStyle &style)
{
    style.text = selected ? kSelectedText : QColor(Qt::black);
    // Rows with DELKBN 1 are grey in every state; the selection shows only as blue text.
    style.background = dscMei->field(row, QStringLiteral("DELKBN")).asInteger() == 1 ? kDeletedColour
                                                                                       : QColor(Qt::white);
}

// Sorts the loaded rows; a second click on the same title turns the order round.
void TFrmSelRecord::dbgMeiTitleClick(int column)
{
    if (dscMei->isEmpty())
        return;
    const QString field = dscMei->columnField(column);
    // A new field starts ascending and a repeat flips it: clicks on DTMC, DTMC, RNO give
    // ascending, descending, then RNO ascending.
    if (field != FOldField) {
        FOldField = field;
        FSortAsc = true;
    } else {
        FSortAsc = !FSortAsc;
    }
    dscMei->sortByField(field, FSortAsc ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TFrmSelRecord::pnlMainResize()
{
    if (dscMei->columnCount() == 0)
        return;
    // Below 80 the record text gets 100: a width of 1000 leaves 10 and becomes 100, 1070 leaves 80
    // and stays 80, 1300 gives 310.
    const int rest = ui->pnlMain->width() - kFixedColumnsWidth;
    for (int i = 0; i < int(std::size(kColumns)); ++i)
        ui->dbgMei->setColumnWidth(i, kColumns[i].width ? kColumns[i].width : (rest < 80 ? 100 : rest));
}

void OpenReviewRecords(QWidget *owner, int KNO)
{
    FrmSelRecord = new TFrmSelRecord(owner);
    // set_KNO must precede exec because InitForm reads FKNO on the first show; the global points
    // to the window only while exec runs.
    FrmSelRecord->set_KNO(KNO);
    FrmSelRecord->exec();
    delete FrmSelRecord;
    FrmSelRecord = nullptr;
}
