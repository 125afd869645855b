/*
 * Implements TDBGridEx, a read-only QTableView over a RecordSetModel that paints its own cells,
 * column titles and row indicator. The model's current row drives the selection. Its
 * currentRowChanged signal and model resets call selectModelRow, which selects the row in the view
 * with m_syncing set. That flag stops currentChanged from writing the row back, while moves made
 * in the view itself reach the model through currentChanged. A title click is emitted as
 * titleClick, and its first handler sorts the model's loaded rows. Column widths come from a
 * sizing rule that is applied again whenever the grid or its viewport is resized.
 */
#include "components/controls/DBGridEx.h"

#include "platform/core/RecordSetModel.h"

#include <QHeaderView>
#include <QLinearGradient>
#include <QPainter>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <QWheelEvent>

#include <numeric>

// Cells are painted flat: background, then the text clipped to the cell, in the colours
// that the window's handler chose.
class TDBGridEx::CellDelegate : public QStyledItemDelegate {
public:
    explicit CellDelegate(TDBGridEx *grid) : QStyledItemDelegate(grid), m_grid(grid) { }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette &pal = m_grid->palette();
        // The defaults are the palette's highlight or base colour, its highlighted or normal text
        // colour, and the grid's font. Without a handler, these are what gets painted.
        CellStyle style{selected ? pal.color(QPalette::Active, QPalette::Highlight) : pal.color(QPalette::Base),
                        selected ? pal.color(QPalette::Active, QPalette::HighlightedText) : pal.color(QPalette::Text),
                        m_grid->font()};
        if (m_grid->m_drawColumnCell)
            m_grid->m_drawColumnCell(index.row(), index.column(), selected, style);

        painter->save();
        // Long text is clipped at the cell edge rather than elided, so it never spills into the
        // neighbouring cell.
        painter->setClipRect(option.rect);
        painter->fillRect(option.rect, style.background);
        painter->setFont(style.font);
        painter->setPen(style.text);
        // There is a 2-pixel margin on each side. Vertical centring is always added, and only the
        // horizontal part comes from the column's alignment.
        painter->drawText(option.rect.adjusted(2, 0, -2, 0),
                          int(m_grid->cellAlignment(index.column())) | Qt::AlignVCenter | Qt::TextSingleLine,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
    }

private:
    TDBGridEx *m_grid;
};

// Column titles: a vertical gradient from white to the inactive caption colour, a silver
// line on the left edge and the caption inside a one-pixel margin.
class TDBGridEx::TitleHeader : public QHeaderView {
public:
    explicit TitleHeader(TDBGridEx *grid) : QHeaderView(Qt::Horizontal, grid), m_grid(grid)
    {
        // Titles must be clickable so that sectionClicked, and through it titleClick, fires. The
        // header shows no sort indicator because sorting belongs to the model.
        setSectionsClickable(true);
        setSortIndicatorShown(false);
        setHighlightSections(false);
        setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        if (!rect.isValid())
            return;
        painter->save();
        QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
        gradient.setColorAt(0, titleTopColour());
        gradient.setColorAt(1, titleBottomColour());
        painter->fillRect(rect, gradient);
        painter->setPen(QColor(0xC0, 0xC0, 0xC0));
        // The left edge line stops one pixel short of the top and bottom of the section.
        painter->drawLine(rect.left(), rect.top() + 1, rect.left(), rect.bottom() - 1);
        painter->setFont(font());
        painter->setPen(palette().color(QPalette::ButtonText));
        // With no model, the title is left empty.
        const QString caption = model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString() : QString();
        painter->drawText(rect.adjusted(2, 2, -2, -2),
                          int(m_grid->titleAlignment(logicalIndex)) | Qt::AlignVCenter | Qt::TextSingleLine, caption);
        painter->restore();
    }

    // The part of the title row beyond the last column is fixed area as well.
    void paintEvent(QPaintEvent *event) override
    {
        QHeaderView::paintEvent(event);
        // This is painted only when a fixed colour is set and there is at least one column.
        if (!m_grid->m_fixedColor.isValid() || count() == 0)
            return;
        // logicalIndex maps the last visual position to its column, so the right end is found even
        // after columns have been moved.
        const int last = logicalIndex(count() - 1);
        const int end = sectionViewportPosition(last) + sectionSize(last);
        // When the columns reach or pass the viewport's right edge, nothing is left to fill.
        if (end >= viewport()->width())
            return;
        QPainter painter(viewport());
        painter.fillRect(QRect(end, 0, viewport()->width() - end, viewport()->height()), m_grid->m_fixedColor);
    }

private:
    TDBGridEx *m_grid;
};

// Row indicator cells: the fixed colour, and a black arrow pointing at the current row.
class TDBGridEx::IndicatorHeader : public QHeaderView {
public:
    explicit IndicatorHeader(TDBGridEx *grid) : QHeaderView(Qt::Vertical, grid), m_grid(grid)
    {
        setSectionsClickable(false);
        setHighlightSections(false);
        setSectionResizeMode(QHeaderView::Fixed);
        setFixedWidth(IndicatorWidth);
    }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        if (!rect.isValid())
            return;
        painter->save();
        const QColor fixed = m_grid->m_fixedColor.isValid() ? m_grid->m_fixedColor : palette().color(QPalette::Button);
        painter->fillRect(rect, fixed);
        painter->setPen(palette().color(QPalette::Mid));
        painter->drawLine(rect.topRight(), rect.bottomRight());
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());
        // The section index is compared with the model's current row, so the arrow marks the
        // model's row even when the view has no selection.
        if (logicalIndex == m_grid->currentRow()) {
            const QPoint c = rect.center();
            // A triangle 4 pixels wide and 8 high, centred in the cell and pointing right.
            const QPolygon arrow(
                {QPoint(c.x() - 2, c.y() - 4), QPoint(c.x() + 2, c.y()), QPoint(c.x() - 2, c.y() + 4)});
            painter->setPen(Qt::NoPen);
            painter->setBrush(Qt::black);
            painter->drawPolygon(arrow);
        }
        painter->restore();
    }

private:
    TDBGridEx *m_grid;
};

TDBGridEx::TDBGridEx(QWidget *parent) : QTableView(parent)
{
    auto *header = new TitleHeader(this);
    setHorizontalHeader(header);
    connect(header, &QHeaderView::sectionClicked, this, &TDBGridEx::titleClick);
    // First of the handlers of a title click, so that the window's own ones see the sorted rows.
    connect(this, &TDBGridEx::titleClick, this, &TDBGridEx::sortByTitle);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    setVerticalHeader(new IndicatorHeader(this));
    setCornerButtonEnabled(false);
    // The indicator stays hidden until setRowIndicator(true) is called.
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(1);
    // Rows are the font height plus 4 pixels, so a 13-pixel font gives 17-pixel rows. The minimum
    // of 1 keeps small fonts from being padded.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    setItemDelegate(new CellDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Qt's own sorting stays off, because sortByTitle sorts inside the model.
    setSortingEnabled(false);
    setShowGrid(true);
    setWordWrap(false);
    setTabKeyNavigation(false);
    viewport()->installEventFilter(this); // the cells' area changes also with the scroll bar
}

QColor TDBGridEx::titleTopColour()
{
    return QColor(0xFF, 0xFF, 0xFF);
}

// The inactive caption gradient colour of the default desktop scheme.
QColor TDBGridEx::titleBottomColour()
{
    return QColor(0xD7, 0xE4, 0xF2);
}

void TDBGridEx::setRecordSetModel(RecordSetModel *model)
{
    // The previous model's connections to this grid are dropped, so its row changes no longer move
    // this view.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    setModel(model);
    if (!model)
        return;
    connect(model, &RecordSetModel::currentRowChanged, this, &TDBGridEx::selectModelRow);
    // A reset (new columns, say) clears the view's selection but not the current row.
    connect(model, &QAbstractItemModel::modelReset, this, [this] { selectModelRow(m_model->currentRow()); });
    // The model's current row is selected at once, without waiting for a signal.
    selectModelRow(model->currentRow());
}

void TDBGridEx::setOnDrawColumnCell(DrawColumnCell handler)
{
    m_drawColumnCell = std::move(handler);
    viewport()->update();
}

void TDBGridEx::setColumnAlignment(int column, Qt::Alignment cells, Qt::Alignment title)
{
    // Only the horizontal bits are stored. Painting always centres the text vertically.
    m_cellAlignment[column] = cells & Qt::AlignHorizontal_Mask;
    m_titleAlignment[column] = title & Qt::AlignHorizontal_Mask;
    viewport()->update();
    horizontalHeader()->viewport()->update();
}

Qt::Alignment TDBGridEx::cellAlignment(int column) const
{
    return m_cellAlignment.value(column, Qt::AlignLeft);
}

Qt::Alignment TDBGridEx::titleAlignment(int column) const
{
    return m_titleAlignment.value(column, Qt::AlignLeft);
}

void TDBGridEx::setTitleFont(const QFont &font)
{
    horizontalHeader()->setFont(font);
}

// The cell's text margins (2 on each side) and the grid line.
void TDBGridEx::widenToFit(int column, const QString &sample)
{
    // Uses the grid's cell font, not the title font. A 40-pixel sample needs 45 pixels, so a
    // 50-pixel column is left as it is.
    const int needed = fontMetrics().horizontalAdvance(sample) + 5;
    if (columnWidth(column) < needed)
        setColumnWidth(column, needed);
}

void TDBGridEx::setRowIndicator(bool shown)
{
    verticalHeader()->setVisible(shown);
}

void TDBGridEx::setFixedColor(const QColor &colour)
{
    // Setting the same colour again skips the repaint.
    if (colour == m_fixedColor)
        return;
    m_fixedColor = colour;
    horizontalHeader()->viewport()->update();
    verticalHeader()->viewport()->update();
}

int TDBGridEx::currentRow() const
{
    return m_model ? m_model->currentRow() : -1;
}

// One record per wheel step, up for a positive delta and down otherwise, whatever the
// size of the delta; the grid does not scroll by pages. A sideways turn and the bare start
// or end of a touchpad gesture are no vertical step and leave the row alone.
void TDBGridEx::wheelEvent(QWheelEvent *event)
{
    // The event is always accepted, so the wheel never scrolls a parent widget, even over an empty
    // grid.
    event->accept();
    if (!m_model || m_model->isEmpty())
        return;
    const QPoint delta = event->angleDelta();
    if (delta.y() == 0 && (delta.x() != 0 || event->phase() == Qt::ScrollBegin || event->phase() == Qt::ScrollEnd))
        return;
    const int step = delta.y() > 0 ? -1 : 1;
    // With 10 rows and current row 9, a step down stays at 9. From -1 (no current row), either
    // direction gives row 0.
    const int row = std::clamp(m_model->currentRow() + step, 0, m_model->rowCount() - 1);
    m_model->setCurrentRow(row);
}

void TDBGridEx::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // While selectModelRow is running, or when the current index was cleared, nothing is written
    // back to the model.
    if (m_model && !m_syncing && current.isValid())
        m_model->setCurrentRow(current.row());
}

// Rows are as high as the grid's font needs.
void TDBGridEx::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
}

void TDBGridEx::selectModelRow(int row)
{
    if (!m_model)
        return;
    m_syncing = true;
    // A row out of range, such as -1 on an empty model, clears both the selection and the current
    // index.
    if (row < 0 || row >= m_model->rowCount()) {
        selectionModel()->clearSelection();
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    } else {
        // The view keeps its current column, or uses column 0 when it has none.
        const int column = std::max(0, currentIndex().column());
        const QModelIndex index = m_model->index(row, column);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(index);
    }
    m_syncing = false;
    // The indicator is repainted so that its arrow follows the new row.
    verticalHeader()->viewport()->update();
}

void TDBGridEx::sortByTitle(int column)
{
    if (!m_model || m_titleSort == TitleSort::Off)
        return;
    if (m_titleSort == TitleSort::NotWhenEmpty && m_model->isEmpty())
        return;
    const QString field = m_model->columnField(column);
    // The first click on a column sorts ascending, and a second click on it sorts descending. A
    // third click finds the order descending and so sorts ascending again. A click on another
    // column always starts ascending.
    const bool again = field == m_model->sortField() && m_model->sortOrder() == Qt::AscendingOrder;
    m_model->sortByField(field, again ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TDBGridEx::setColumnSizing(ColumnSizing sizing)
{
    m_columnSizing = std::move(sizing);
    applyColumnSizing();
}

TDBGridEx::ColumnSizing TDBGridEx::fillColumn(QVector<int> widths, FillWidth fill)
{
    return [widths, fill](const TDBGridEx &grid) {
        QVector<int> result = widths;
        // Only the first column of width 0 is filled. Without one, the widths are used as given.
        const int fillAt = int(widths.indexOf(0));
        if (fillAt >= 0)
            result[fillAt] = fill(grid, std::accumulate(widths.begin(), widths.end(), 0));
        return result;
    };
}

void TDBGridEx::applyColumnSizing()
{
    // Without a rule or a model, the columns keep their widths.
    if (!m_columnSizing || !model())
        return;
    const QVector<int> widths = m_columnSizing(*this);
    // Extra widths beyond the model's columns are ignored, and columns beyond the rule's list keep
    // their widths.
    for (int column = 0; column < widths.size() && column < model()->columnCount(); ++column)
        setColumnWidth(column, widths.at(column));
}

void TDBGridEx::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    applyColumnSizing();
}

bool TDBGridEx::eventFilter(QObject *watched, QEvent *event)
{
    // A scroll bar appearing or disappearing resizes only the viewport, so that resize applies the
    // rule too.
    if (watched == viewport() && event->type() == QEvent::Resize)
        applyColumnSizing();
    return QTableView::eventFilter(watched, event);
}
