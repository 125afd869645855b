#pragma once

#include "components/controls/DBGridEx.h"

#include <QString>

#include <functional>
#include <initializer_list>

class DbConnection;
class QColor;
class QLabel;
class RecordSet;
class RecordSetModel;

// What the history windows of the patient and user masters share: every stored version of
// the master in a grid, painted and labelled by its state.
namespace MasterHistory {

// Reads rows with read on the program's connection, under the wait cursor, shows them in the
// grid and selects the first column of the current row. A failing read is shown and logged
// through the one failure path (a list is also read while its window is being shown, where no
// exception may pass); the grid then keeps what it showed and the result is false.
bool ReadRows(QWidget *window, TDBGridEx *grid, const std::function<RecordSet(DbConnection &)> &read);

// Blue text on the selected row; silver for a deleted version, white for the current one,
// light grey for a superseded one.
void PaintRow(const RecordSetModel &rows, int row, bool selected, TDBGridEx::CellStyle &style);

// The state of the list's current row in label: "削除済" on red for a deleted version,
// "修正済" on green for a superseded one. False when there is nothing to show: an empty
// list or the current version.
bool ShowState(const RecordSetModel &rows, QLabel *label);

// Each column's width: its share of the grid's width less 22 pixels.
void SetColumnShares(TDBGridEx *grid, std::initializer_list<double> shares);

} // namespace MasterHistory

// White text on background in a state label.
void SetStateLabel(QLabel *label, const QString &text, const QColor &background);
