#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QTableView>
#include <functional>

class RecordSetModel;

// A read-only list over a record set model: whole rows are selected, the model's current
// row and the grid's selected row follow each other, the column titles are painted with a
// light gradient and a click on a title is handed to the window; where the window asks for
// it, the click also sorts the loaded rows. One wheel step moves the current row by one
// record.
class TDBGridEx : public QTableView {
    Q_OBJECT
public:
    // Colours and font of one cell, filled in with the defaults before the window's
    // handler may change them.
    struct CellStyle {
        QColor background;
        QColor text;
        QFont font;
    };
    // row is the shown row of the model, column the grid column.
    using DrawColumnCell = std::function<void(int row, int column, bool selected, CellStyle &style)>;

    explicit TDBGridEx(QWidget *parent = nullptr);

    void setRecordSetModel(RecordSetModel *model);
    RecordSetModel *recordSetModel() const { return m_model; }

    void setOnDrawColumnCell(DrawColumnCell handler);
    // Alignment of a column's cells and of its title (left by default).
    void setColumnAlignment(int column, Qt::Alignment cells, Qt::Alignment title);
    Qt::Alignment cellAlignment(int column) const;
    Qt::Alignment titleAlignment(int column) const;
    void setTitleFont(const QFont &font);
    // Widens a column that is too narrow to show sample whole in the cells' font.
    void widenToFit(int column, const QString &sample);

    // The row indicator: a narrow fixed column left of the cells whose arrow marks the
    // current row. Off by default.
    void setRowIndicator(bool shown);
    static constexpr int IndicatorWidth = 11;

    // Colour of the fixed parts: the indicator column and the title row to the right of the
    // last column. Invalid (the default): the style's own colours.
    void setFixedColor(const QColor &colour);
    static inline const QColor SkyBlue{0xA6, 0xCA, 0xF0};
    QColor fixedColor() const { return m_fixedColor; }

    // Colours of the title gradient, top and bottom.
    static QColor titleTopColour();
    static QColor titleBottomColour();

    // The current row of the model, or -1.
    int currentRow() const;

    // Sorting by a title click: the loaded rows are sorted by the clicked column's field,
    // ascending, and a second click on the same title turns the order round; the rows are
    // not read again. The sort is the model's own, so clearing it there starts afresh.
    enum class TitleSort {
        Off,
        NotWhenEmpty, // a click on an empty list does nothing
        Always, // also on an empty list: the sort then applies to the rows read next
    };
    void setTitleSort(TitleSort mode) { m_titleSort = mode; }

    // Column widths that follow the grid: the rule answers the width of each column for the
    // grid as it now stands (its width, or the cells' area), and the grid applies it at once
    // and whenever it or its cells' area changes size.
    using ColumnSizing = std::function<QVector<int>(const TDBGridEx &grid)>;
    void setColumnSizing(ColumnSizing sizing);
    // The usual rule: fixed widths, and one column (width 0) whose width fill answers from
    // the grid and the total of the fixed widths.
    using FillWidth = std::function<int(const TDBGridEx &grid, int fixedTotal)>;
    static ColumnSizing fillColumn(QVector<int> widths, FillWidth fill);

signals:
    void titleClick(int column);

protected:
    void wheelEvent(QWheelEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class CellDelegate;
    class TitleHeader;
    class IndicatorHeader;
    friend class CellDelegate;

    void selectModelRow(int row);
    void sortByTitle(int column);
    void applyColumnSizing();

    RecordSetModel *m_model = nullptr;
    DrawColumnCell m_drawColumnCell;
    QHash<int, Qt::Alignment> m_cellAlignment;
    QHash<int, Qt::Alignment> m_titleAlignment;
    QColor m_fixedColor;
    bool m_syncing = false;
    TitleSort m_titleSort = TitleSort::Off;
    ColumnSizing m_columnSizing;
};
