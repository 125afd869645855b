#include "masters/MasterHistory.h"

#include "platform/core/RecordSet.h"
#include "platform/core/RecordSetModel.h"
#include "platform/widgets/ErrorGuard.h"
#include "platform/widgets/UiHelpers.h"
#include "session/Session.h"

#include <QLabel>

void SetStateLabel(QLabel *label, const QString &text, const QColor &background)
{
    label->setText(text);
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, background);
    pal.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(pal);
}

namespace MasterHistory {

bool ReadRows(QWidget *window, TDBGridEx *grid, const std::function<RecordSet(DbConnection &)> &read)
{
    DbConnection &connection = session().db();
    return ErrorGuard::run(window, &connection, [&] {
        RecordSet rows;
        {
            CursorGuard wait;
            rows = read(connection);
        }
        RecordSetModel *model = grid->recordSetModel();
        model->setRecordSet(std::move(rows));
        if (!model->isEmpty())
            grid->setCurrentIndex(model->index(model->currentRow(), 0));
    });
}

void PaintRow(const RecordSetModel &rows, int row, bool selected, TDBGridEx::CellStyle &style)
{
    style.text = selected ? QColor(0, 0, 0xFF) : QColor(Qt::black);
    if (rows.field(row, QStringLiteral("DELKBN")).asInteger() == 1)
        style.background = QColor(0xC0, 0xC0, 0xC0);
    else if (rows.field(row, QStringLiteral("ACTKBN")).asInteger() == 1)
        style.background = Qt::white;
    else
        style.background = QColor(0xD4, 0xD4, 0xD4);
}

bool ShowState(const RecordSetModel &rows, QLabel *label)
{
    if (rows.isEmpty() || rows.currentRow() < 0)
        return false;
    if (rows.currentField(QStringLiteral("DELKBN")).asInteger() == 1) {
        SetStateLabel(label, QStringLiteral("削除済"), QColor(0xFF, 0, 0));
        return true;
    }
    if (rows.currentField(QStringLiteral("ACTKBN")).asInteger() == 1)
        return false;
    SetStateLabel(label, QStringLiteral("修正済"), QColor(0, 0x80, 0));
    return true;
}

void SetColumnShares(TDBGridEx *grid, std::initializer_list<double> shares)
{
    const int w = grid->width() - 22;
    int column = 0;
    for (double share : shares)
        grid->setColumnWidth(column++, int(w * share));
}

} // namespace MasterHistory
