/*
 * Lists the progress records of one case in a sortable grid and runs the actions on them.
 * OpenProgressRecords creates the window, sets the case number and shows it modally. The first
 * non-spontaneous show runs InitForm, which fills the case header through ADOQ, builds the grid
 * columns from kColumns and loads the rows into ADOQMei and the dscMei model. Each action that
 * changes records ends in Requery, which reloads through OpenList and moves back to the record
 * worked on. FOldField and FSortAsc carry the sort of the last title click.
 */
#include "FrmSelKeikaU.h"
#include "ui_FrmSelKeikaU.h"

#include "DayMarks.h"
#include "ErrorGuard.h"
#include "FrmInpKeikaU.h"
#include "RecordCommon.h"
#include "RecordSetModel.h"
#include "UiHelpers.h"
#include "UntDM.h"
#include "WindowOpeners.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QShowEvent>

TFrmSelKeika *FrmSelKeika = nullptr;

namespace {

struct ListColumn {
    const char16_t *title;
    const char16_t *field;
    Qt::Alignment alignment;
    int width; // 0: the progress text, which takes what the others leave
};

// The array index is the grid column index that InitForm and pnlMainResize use; only RECTEXT has
// width 0 and gets the remaining width.
const ListColumn kColumns[] = {
    {u"№", u"RNO", Qt::AlignRight, 50},
    {u"日時", u"DTMC", Qt::AlignLeft, 140},
    {u"記録者", u"RECTANTO", Qt::AlignLeft, 100},
    {u"心身の状況", u"MBTEXT", Qt::AlignLeft, 140},
    {u"経過記録", u"RECTEXT", Qt::AlignLeft, 0},
    {u"拘束無", u"NODAYMK", Qt::AlignHCenter, 80},
    {u"除外ｱｲｳ", u"JRIYU1MK", Qt::AlignHCenter, 80},
    {u"除外算定", u"JRIYU2MK", Qt::AlignHCenter, 80},
};
// What the fixed columns, the row indicator and the scroll bar take of the panel's width.
constexpr int kFixedColumnsWidth = 710;
// Floor for the progress text: a pnlMain 1000 wide leaves it 1000 - 710 = 290, while 750 wide
// would leave 40, so it gets 100 instead.
constexpr int kMinTextWidth = 100;

const QColor kDeletedColour(212, 212, 212);
const QColor kSelectedText(0x00, 0x00, 0xFF);

} // namespace

TFrmSelKeika::TFrmSelKeika(QWidget *parent)
    : TFrmOBase(parent), ui(new Ui::TFrmSelKeika), ADOQMei(dmMAIN->ADOCPOST), ADOQ(dmMAIN->ADOCPOST),
      dscMei(new RecordSetModel(this))
{
    ui->setupUi(clientArea());
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowState(Qt::WindowMaximized);
    slblTitle()->setText(QStringLiteral("身体拘束に関する経過記録"));
    StyleCaseHeader(ui->pnlHeader);
    // The delete button stands alone at the left end, the others next to the close button.
    addBottomButton(ui->bbtnDelete);
    // The cast needs pnlBottom's layout to be a QBoxLayout; inserting at count() - 1 puts the
    // right-hand panel just before the layout's last item.
    auto *band = static_cast<QBoxLayout *>(pnlBottom()->layout());
    band->insertWidget(band->count() - 1, ui->pnlRightButtons);

    // The column the grid passes is dropped: the colours depend only on the row's DELKBN and on
    // the selection.
    ui->dbgMei->setOnDrawColumnCell([this](int row, int, bool selected, TDBGridEx::CellStyle &style) {
        dbgMeiDrawColumnCell(row, selected, style);
    });
    connect(ui->dbgMei, &TDBGridEx::titleClick, this, &TFrmSelKeika::dbgMeiTitleClick);
    connect(ui->dbgMei, &QAbstractItemView::doubleClicked, this, &TFrmSelKeika::bbtnUpdateClick);
    ui->pnlMain->installEventFilter(this);

    connect(ui->cbDel, &QCheckBox::clicked, this, &TFrmSelKeika::cbDelClick);
    connect(ui->bbtnInput, &QPushButton::clicked, this, &TFrmSelKeika::bbtnInputClick);
    connect(ui->bbtnUpdate, &QPushButton::clicked, this, &TFrmSelKeika::bbtnUpdateClick);
    connect(ui->bbtnDelete, &QPushButton::clicked, this, &TFrmSelKeika::bbtnDeleteClick);
    connect(ui->bbtnPrint, &QPushButton::clicked, this, &TFrmSelKeika::bbtnPrintClick);
    connect(ui->bbtnJogai, &QPushButton::clicked, this, &TFrmSelKeika::bbtnJogaiClick);
}

TFrmSelKeika::~TFrmSelKeika() = default;

void TFrmSelKeika::showEvent(QShowEvent *event)
{
    TFrmOBase::showEvent(event);
    // Spontaneous show events come from the window system, a restore from minimized for instance,
    // and would otherwise reload the list.
    if (!event->spontaneous())
        InitForm();
}

void TFrmSelKeika::closeEvent(QCloseEvent *event)
{
    ADOQMei.close();
    TFrmOBase::closeEvent(event);
}

bool TFrmSelKeika::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->pnlMain && event->type() == QEvent::Resize)
        pnlMainResize();
    return TFrmOBase::eventFilter(watched, event);
}

void TFrmSelKeika::InitForm()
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
        // Runs after setColumns, since pnlMainResize does nothing while the model has no columns,
        // as during the resizes before the first show.
        pnlMainResize();

        OpenList();
        // Reset after the load so the list starts in its loaded order and the first title click
        // sorts ascending.
        FOldField.clear();
        FSortAsc = true;
        dscMei->clearSort();
        if (!dscMei->isEmpty())
            ui->dbgMei->setCurrentIndex(dscMei->index(dscMei->currentRow(), 0));
    });
}

void TFrmSelKeika::OpenList()
{
    CursorGuard wait;
    ADOQMei.close();
    ADOQMei.clear();
    // The check box's state goes into the statement, so deleted rows can be listed; the grid draws
    // those grey.
    BuildRecordList(ADOQMei, TRecordTable::Progress, FKNO, ui->cbDel->isChecked());
    ADOQMei.open();
    dscMei->setRecordSet(ADOQMei.records());
}

// Re-reads the rows and moves to record RNO when it is listed; a sort chosen by a title
// click stays.
void TFrmSelKeika::Requery(int RNO)
{
    OpenList();
    if (!dscMei->isEmpty() && dscMei->locate(QStringLiteral("RNO"), RNO))
        ui->dbgMei->setCurrentIndex(dscMei->index(dscMei->currentRow(), 0));
}

// The record number of the selected row; 0 on an empty list.
int TFrmSelKeika::CurrentRNO() const
{
    if (dscMei->isEmpty() || dscMei->currentRow() < 0)
        return 0;
    return dscMei->currentField(QStringLiteral("RNO")).asInteger();
}

void TFrmSelKeika::cbDelClick()
{
    // Reloads without Requery, so no record is selected again afterwards.
    OpenList();
}

void TFrmSelKeika::OpenEntry(int RNO)
{
    // The list is read again only when the entry window returns true.
    if (OpenProgressRecordEntry(this, FKNO, RNO))
        Requery(RNO);
}

void TFrmSelKeika::bbtnInputClick()
{
    // RNO 0 opens the entry window for a new record.
    OpenEntry(0);
}

void TFrmSelKeika::bbtnUpdateClick()
{
    const int RNO = CurrentRNO();
    if (RNO == 0)
        return;
    OpenEntry(RNO);
}

void TFrmSelKeika::bbtnDeleteClick()
{
    const int RNO = CurrentRNO();
    if (RNO == 0)
        return;
    // The row's current deletion state goes along to DeleteRecord; on a false result nothing is
    // read again.
    const bool rowDeleted = dscMei->currentField(QStringLiteral("DELKBN")).asInteger() == 1;
    if (!DeleteRecord(this, ADOQ, TRecordTable::Progress, FKNO, RNO, rowDeleted))
        return;
    Requery(RNO);
}

void TFrmSelKeika::bbtnPrintClick()
{
    if (dscMei->isEmpty())
        return;
    if (const auto &open = WindowOpeners().ProgressRecordReport)
        open(this, FKNO);
}

void TFrmSelKeika::bbtnJogaiClick()
{
    const auto &open = WindowOpeners().ExclusionDays;
    if (!open)
        return;
    open(this, FKNO, QDate());
    // Read again with the same record selected, since the exclusion days can change the day-mark
    // columns.
    Requery(CurrentRNO());
}

void TFrmSelKeika::dbgMeiDrawColumnCell(int row, bool selected, TDBGridEx::CellStyle &style)
{
    style.text = selected ? kSelectedText : QColor(Qt::black);
    // Rows with DELKBN 1 get the grey background whether selected or not; the selection shows only
    // in the blue text.
    style.background = dscMei->field(row, QStringLiteral("DELKBN")).asInteger() == 1 ? kDeletedColour
                                                                                       : QColor(Qt::white);
}

// Sorts the loaded rows; a second click on the same title turns the order round.
void TFrmSelKeika::dbgMeiTitleClick(int column)
{
    if (dscMei->isEmpty())
        return;
    const QString field = dscMei->columnField(column);
    // A new field starts ascending and the same field again flips the order: clicks on DTMC, DTMC,
    // RNO give ascending, descending, then RNO ascending.
    if (field != FOldField) {
        FOldField = field;
        FSortAsc = true;
    } else {
        FSortAsc = !FSortAsc;
    }
    dscMei->sortByField(field, FSortAsc ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TFrmSelKeika::pnlMainResize()
{
    if (dscMei->columnCount() == 0)
        return;
    const int rest = std::max(ui->pnlMain->width() - kFixedColumnsWidth, kMinTextWidth);
    for (int i = 0; i < int(std::size(kColumns)); ++i)
        ui->dbgMei->setColumnWidth(i, kColumns[i].width ? kColumns[i].width : rest);
}

void OpenProgressRecords(QWidget *owner, int KNO)
{
    // set_KNO must come before exec, since InitForm reads FKNO when the window is first shown; the
    // global points to the window only until exec returns.
    FrmSelKeika = new TFrmSelKeika(owner);
    FrmSelKeika->set_KNO(KNO);
    FrmSelKeika->exec();
    delete FrmSelKeika;
    FrmSelKeika = nullptr;
}
