/*
 * Runs a list window for one case's records of the kind that the ListKind given at construction
 * describes. SetupList must be called with the form's controls before the window is shown;
 * FormShow then fills the case header, builds the grid columns from the kind and reads the rows.
 * The buttons work on the record number of the selected row, and opening or deleting a record ends
 * with reading the rows again and moving back to that record. The report and exclusion days
 * windows are reached through WindowOpeners entries that may be empty. The kind is held by
 * reference, so it must outlive the window.
 */
#include "cases/RecordListWindow.h"

#include "components/controls/ShadoLbl.h"
#include "platform/core/RecordSetModel.h"
#include "platform/widgets/ErrorGuard.h"
#include "platform/widgets/UiHelpers.h"
#include "session/Session.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QPushButton>

namespace {

const QColor kDeletedColour(212, 212, 212);
const QColor kSelectedText(0x00, 0x00, 0xFF);

} // namespace

TRecordListWindow::TRecordListWindow(QWidget *parent, const ListKind &kind)
    : TFrmOBase(parent), FKind(kind), dscMei(new RecordSetModel(this))
{
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowState(Qt::WindowMaximized);
    slblTitle()->setText(kind.title);
}

TRecordListWindow::~TRecordListWindow() = default;

void TRecordListWindow::SetupList(const ListControls &controls)
{
    c = controls;
    StyleCaseHeader(c.pnlHeader);
    // The handler ignores the column, so every cell of a row gets the same colours.
    c.dbgMei->setOnDrawColumnCell([this](int row, int, bool selected, TDBGridEx::CellStyle &style) {
        dbgMeiDrawColumnCell(row, selected, style);
    });
    // A title click sorts the loaded rows, but does nothing while the list is empty.
    c.dbgMei->setTitleSort(TDBGridEx::TitleSort::NotWhenEmpty);
    // A double click opens the selected record, just as the update button does.
    connect(c.dbgMei, &QAbstractItemView::doubleClicked, this, &TRecordListWindow::bbtnUpdateClick);

    connect(c.cbDel, &QCheckBox::clicked, this, &TRecordListWindow::cbDelClick);
    connect(c.bbtnInput, &QPushButton::clicked, this, &TRecordListWindow::bbtnInputClick);
    connect(c.bbtnUpdate, &QPushButton::clicked, this, &TRecordListWindow::bbtnUpdateClick);
    connect(c.bbtnDelete, &QPushButton::clicked, this, &TRecordListWindow::bbtnDeleteClick);
    connect(c.bbtnPrint, &QPushButton::clicked, this, &TRecordListWindow::bbtnPrintClick);
    connect(c.bbtnJogai, &QPushButton::clicked, this, &TRecordListWindow::bbtnJogaiClick);
}

void TRecordListWindow::FormShow()
{
    InitForm();
}

void TRecordListWindow::InitForm()
{
    // The window is painted before the queries run.
    QCoreApplication::processEvents();

    ErrorGuard::run(this, &db(), [this] {
        ShowCaseHeader(db(), FKNO, THourStyle::List, c.header);

        QVector<RecordSetModel::Column> columns;
        for (const ListColumn &column : FKind.columns)
            columns.append({QString::fromUtf16(column.field), QString::fromUtf16(column.title)});
        dscMei->setColumns(columns);
        c.dbgMei->setRecordSetModel(dscMei);
        // Cells take the kind's alignment, while titles are always left-aligned.
        for (int i = 0; i < FKind.columns.size(); ++i)
            c.dbgMei->setColumnAlignment(i, FKind.columns[i].alignment | Qt::AlignVCenter,
                                         Qt::AlignLeft | Qt::AlignVCenter);
        QVector<int> widths;
        for (const ListColumn &column : FKind.columns)
            widths.append(column.width);
        // The column of width 0 takes FKind.textColumnWidth of the grid's current width. For
        // widths {80, 0, 60}, the middle column's width comes from that function and the other two
        // stay fixed.
        c.dbgMei->setColumnSizing(TDBGridEx::fillColumn(
            widths, [this](const TDBGridEx &grid, int) { return FKind.textColumnWidth(grid.width()); }));

        OpenList();
        // Any title sort the model still holds is dropped when the window is shown. Requery keeps
        // it.
        dscMei->clearSort();
        if (!dscMei->isEmpty())
            c.dbgMei->setCurrentIndex(dscMei->index(dscMei->currentRow(), 0));
    });
}

void TRecordListWindow::OpenList()
{
    CursorGuard wait;
    // With cbDel checked, the logically deleted rows are read as well.
    dscMei->setRecordSet(ReadRecordList(db(), FKind.table, FKNO, c.cbDel->isChecked()));
}

// Re-reads the rows and moves to record RNO when it is listed; a sort chosen by a title
// click stays.
void TRecordListWindow::Requery(int RNO)
{
    OpenList();
    // When RNO is not listed, for example a record deleted while cbDel is unchecked, the grid's
    // selection is not moved here.
    if (!dscMei->isEmpty() && dscMei->locate(QStringLiteral("RNO"), RNO))
        c.dbgMei->setCurrentIndex(dscMei->index(dscMei->currentRow(), 0));
}

// The record number of the selected row; 0 on an empty list.
int TRecordListWindow::CurrentRNO() const
{
    if (dscMei->isEmpty() || dscMei->currentRow() < 0)
        return 0;
    return dscMei->currentField(QStringLiteral("RNO")).asInteger();
}

void TRecordListWindow::cbDelClick()
{
    OpenList();
}

void TRecordListWindow::OpenEntry(int RNO)
{
    // openEntry is true only on OK. For a new record, RNO goes in as 0 and comes back as the saved
    // record's number, so Requery selects the new row.
    if (FKind.openEntry(this, FKNO, RNO))
        Requery(RNO);
}

void TRecordListWindow::bbtnInputClick()
{
    OpenEntry(0);
}

void TRecordListWindow::bbtnUpdateClick()
{
    const int RNO = CurrentRNO();
    if (RNO == 0)
        return;
    OpenEntry(RNO);
}

void TRecordListWindow::bbtnDeleteClick()
{
    const int RNO = CurrentRNO();
    if (RNO == 0)
        return;
    // DELKBN 1 marks a logically deleted row. DeleteRecord is told whether the selected row
    // already is one.
    const bool rowDeleted = dscMei->currentField(QStringLiteral("DELKBN")).asInteger() == 1;
    if (!DeleteRecord(this, FKind.table, FKNO, RNO, rowDeleted))
        return;
    Requery(RNO);
}

void TRecordListWindow::bbtnPrintClick()
{
    if (dscMei->isEmpty())
        return;
    // The pointer to member picks this kind's report opener from WindowOpeners. If it is empty,
    // nothing opens.
    if (const auto &open = WindowOpeners().*FKind.report)
        open(this, FKNO);
}

void TRecordListWindow::bbtnJogaiClick()
{
    const auto &open = WindowOpeners().ExclusionDays;
    if (!open)
        return;
    // Opened with a null date. After it closes, the rows are read again and the same record is
    // selected.
    open(this, FKNO, QDate());
    Requery(CurrentRNO());
}

void TRecordListWindow::dbgMeiDrawColumnCell(int row, bool selected, TDBGridEx::CellStyle &style)
{
    // The selected row is shown only by its text colour. The background stays white, or grey for a
    // deleted row, in place of the highlight.
    style.text = selected ? kSelectedText : QColor(Qt::black);
    style.background =
        dscMei->field(row, QStringLiteral("DELKBN")).asInteger() == 1 ? kDeletedColour : QColor(Qt::white);
}
