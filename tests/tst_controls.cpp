/*
 * Qt Test cases for the custom widgets: a framed label, a data grid over a RecordSetModel, and a
 * label with shadow, highlight and gradients. Most cases render a widget with grab(), convert the
 * image to RGB32 and check exact colours at chosen points or across regions. The grid cases drive
 * the grid with synthetic mouse and wheel events and check both the model's current row and the
 * view's current index, which have to stay in step. Text layout depends on the font, so the text
 * cases take character cell bounds from QFontMetrics instead of fixed pixel positions.
 */
#include "components/controls/DBGridEx.h"
#include "components/controls/ShadoLbl.h"
#include "components/controls/WakuLabel.h"
#include "platform/core/RecordSetModel.h"

#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>

namespace {

// RGB32 carries no alpha, so pixel() values compare directly with qRgb() constants.
QImage grabbed(QWidget *w)
{
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Row i holds ID i+1 and NAME "name" followed by i+1; with 12 rows, text order puts name10 to
// name12 before name2, which the sort cases rely on.
RecordSet numbers(int count)
{
    QVector<QVector<QVariant>> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back({i + 1, QStringLiteral("name%1").arg(i + 1)});
    return RecordSet({QStringLiteral("ID"), QStringLiteral("NAME")}, rows);
}

// A grid over a model of its own with numbered rows.
struct NumberGrid {
    // Declared before grid, so members are destroyed in reverse order and the model outlives the
    // grid that shows it.
    RecordSetModel model;
    TDBGridEx grid;
    NumberGrid(int rows, QSize size)
    {
        model.setRecordSet(numbers(rows));
        grid.setRecordSetModel(&model);
        grid.resize(size);
    }
};

// Sends the event straight to the target at (5,5), with no pixel delta and the given angle delta,
// and records a failure if the widget did not accept it.
void wheel(QWidget *target, QPoint delta, Qt::ScrollPhase phase = Qt::NoScrollPhase)
{
    QWheelEvent e(QPointF(5, 5), QPointF(5, 5), QPoint(), delta, Qt::NoButton, Qt::NoModifier, phase, false);
    QApplication::sendEvent(target, &e);
    QVERIFY(e.isAccepted());
}

} // namespace

// Each slot is one case; every slot ending in _data supplies rows to the slot of the same name.
class TstControls : public QObject {
    Q_OBJECT
private slots:
    void wakuLabelFrameAndText();
    void wakuLabelWithoutOutlinePaintsLikePlainLabel();
    void wakuLabelAutoSizeMakesRoomForFrame();
    void gridTitleGradientOnlyOverColumns();
    void gridRowColoursComeFromWindow();
    void gridWheelMovesOneRowAndClamps_data();
    void gridWheelMovesOneRowAndClamps();
    void gridFollowsModelAndReportsTitleClicks();
    void gridSortsByTitleClicks_data();
    void gridSortsByTitleClicks();
    void gridColumnSizingFollowsItsSize();
    void shadowReportsOnlyChanges();
    void shadowLabelBackground_data();
    void shadowLabelBackground();
    void shadowLabelTextGradient_data();
    void shadowLabelTextGradient();
    void shadowLabelCopiesAndDisabledColours();
    void shadowLabelSurrogatePairIsOneCharacter();
    void shadowLabelCentresTallTextUpwards();
    void shadowLabelPathEllipsis_data();
    void shadowLabelPathEllipsis();
};

void TstControls::wakuLabelFrameAndText()
{
    TWakuLabel label;
    // AutoSize is off so that the fixed 120x30 size set below holds and the frame lies on the
    // widget's edges.
    label.setAutoSize(false);
    label.setOutline(true);
    label.setOutlineColor(QColor(0x80, 0x80, 0x80));
    QPalette pal = label.palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    label.setPalette(pal);
    label.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label.setCaption(QStringLiteral("12345"));
    label.resize(120, 30);
    const QImage img = grabbed(&label);

    const QRgb frame = qRgb(0x80, 0x80, 0x80);
    // Corners and edge midpoints all carry the outline colour, and the pixel just inside is white,
    // so the frame is one pixel wide on the outermost pixels.
    for (QPoint p : {QPoint(0, 0), QPoint(119, 0), QPoint(0, 29), QPoint(119, 29), QPoint(60, 0), QPoint(0, 15)})
        QCOMPARE(img.pixel(p), frame);
    QCOMPARE(img.pixel(1, 1), qRgb(255, 255, 255));

    // Right-aligned text ends inside the frame, two pixels clear of it, centred vertically.
    int leftmost = 120, rightmost = -1, top = 30, bottom = -1;
    for (int y = 1; y < 29; ++y)
        for (int x = 1; x < 119; ++x)
            if (qGray(img.pixel(x, y)) < 128) {
                leftmost = std::min(leftmost, x);
                rightmost = std::max(rightmost, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    QVERIFY(leftmost > 60);
    // Above 100 shows that the right alignment took effect; below 117 leaves at least two clear
    // pixels before the frame at x=119.
    QVERIFY2(rightmost > 100 && rightmost < 117, qPrintable(QString::number(rightmost)));
    QVERIFY(top > 3 && bottom < 26);

    // A new outline colour alone is enough to repaint the frame in it.
    label.setOutlineColor(Qt::red);
    QCOMPARE(grabbed(&label).pixel(0, 0), qRgb(255, 0, 0));
}

void TstControls::wakuLabelWithoutOutlinePaintsLikePlainLabel()
{
    TWakuLabel waku;
    QLabel plain;
    // Both labels get identical settings; with Outline left off, the framed label must match a
    // plain QLabel pixel for pixel.
    for (QLabel *l : {static_cast<QLabel *>(&waku), &plain}) {
        l->setText(QStringLiteral("患者名"));
        l->setAutoFillBackground(true);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        l->resize(100, 24);
    }
    QCOMPARE(grabbed(&waku), grabbed(&plain));
}

void TstControls::wakuLabelAutoSizeMakesRoomForFrame()
{
    TWakuLabel plain, framed;
    framed.setOutline(true);
    plain.setCaption(QStringLiteral("2024/01/31"));
    framed.setCaption(QStringLiteral("2024/01/31"));
    // With AutoSize on by default, the outline adds 6 pixels of width and no height to the same
    // caption.
    QCOMPARE(framed.width(), plain.width() + 6);
    QCOMPARE(framed.height(), plain.height());

    // The frame alone does not resize; without AutoSize the caption does not either.
    TWakuLabel fixed;
    // With AutoSize off, neither a long caption nor turning on the frame changes the 40x20 size.
    fixed.setAutoSize(false);
    fixed.resize(40, 20);
    fixed.setCaption(QStringLiteral("a much longer caption than forty pixels"));
    fixed.setOutline(true);
    QCOMPARE(fixed.size(), QSize(40, 20));
}

void TstControls::gridTitleGradientOnlyOverColumns()
{
    RecordSetModel model;
    model.setRecordSet(numbers(3));
    model.setColumns(
        {{QStringLiteral("ID"), QStringLiteral("番号")}, {QStringLiteral("NAME"), QStringLiteral("氏名")}});
    TDBGridEx grid;
    grid.setRecordSetModel(&model);
    // Two 60-pixel columns cover header x 0 to 119 and leave the rest of the 300-pixel width as
    // empty header space for the last check.
    grid.setColumnWidth(0, 60);
    grid.setColumnWidth(1, 60);
    grid.resize(300, 150);
    grid.show();
    // Waiting for exposure gives the header its real height before the grab.
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    QHeaderView *header = grid.horizontalHeader();
    const QImage img = grabbed(header);
    const int h = img.height();
    QVERIFY(h > 8);
    // Near white at the top, the caption colour at the bottom, silver on a title's left edge.
    const QRgb top = img.pixel(30, 0), bottom = img.pixel(30, h - 1);
    QVERIFY(qRed(top) > 250 && qGreen(top) > 250 && qBlue(top) > 250);
    const QColor end = TDBGridEx::titleBottomColour();
    // Red and blue must be within 3 of titleBottomColour; green is not checked.
    QVERIFY(std::abs(qRed(bottom) - end.red()) <= 3 && std::abs(qBlue(bottom) - end.blue()) <= 3);
    // x=60 is the first pixel of the second title, where its left edge is drawn in silver
    // 0xC0C0C0.
    QCOMPARE(img.pixel(60, h / 2), qRgb(0xC0, 0xC0, 0xC0));
    // Right of the last column the header keeps its own plain look.
    QVERIFY(img.pixel(200, 0) == img.pixel(200, h - 1));
}

void TstControls::gridRowColoursComeFromWindow()
{
    RecordSetModel model;
    model.setRecordSet(numbers(4));
    TDBGridEx grid;
    grid.setRecordSetModel(&model);
    // The callback gets each cell's row, column, selection state and a style to fill in: selected
    // rows are navy with white text, and the row whose ID is 3, index 2, is silver.
    grid.setOnDrawColumnCell([&](int row, int, bool selected, TDBGridEx::CellStyle &style) {
        style.text = selected ? QColor(Qt::white) : QColor(Qt::black);
        style.background = selected
            ? QColor(0x00, 0x00, 0x80)
            : (model.field(row, QStringLiteral("ID")).asInteger() == 3 ? QColor(0xC0, 0xC0, 0xC0) : QColor(Qt::white));
    });
    grid.resize(300, 200);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // Row 1 becomes current, and the grid shows it as selected.
    model.setCurrentRow(1);

    const QImage img = grabbed(grid.viewport());
    // Samples two pixels in from the right edge of the NAME cell, where the short text leaves only
    // background.
    auto colourAt = [&](int row) {
        const QRect r = grid.visualRect(model.index(row, 1));
        return img.pixel(r.right() - 2, r.center().y());
    };
    // Expected from top: white, navy for the current row, silver for ID 3, white.
    QCOMPARE(colourAt(0), qRgb(255, 255, 255));
    QCOMPARE(colourAt(1), qRgb(0, 0, 0x80));
    QCOMPARE(colourAt(2), qRgb(0xC0, 0xC0, 0xC0));
    QCOMPARE(colourAt(3), qRgb(255, 255, 255));
}

void TstControls::gridWheelMovesOneRowAndClamps_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<int>("phase");
    QTest::addColumn<int>("expected");
    const int none = Qt::NoScrollPhase;
    // A positive y delta moves up by exactly one row whatever its size, so 240 still moves only
    // one.
    QTest::newRow("up 120") << 2 << QPoint(0, 120) << none << 1;
    QTest::newRow("up 240 still one") << 2 << QPoint(0, 240) << none << 1;
    QTest::newRow("down -120") << 2 << QPoint(0, -120) << none << 3;
    // A zero delta with no phase counts as downward and moves one row down.
    QTest::newRow("zero moves down") << 2 << QPoint(0, 0) << none << 3;
    // Movement stops at the first and last of the five rows instead of wrapping round.
    QTest::newRow("clamped at first") << 0 << QPoint(0, 120) << none << 0;
    QTest::newRow("clamped at last") << 4 << QPoint(0, -120) << none << 4;
    // A touchpad update with a small negative y still moves one whole row down.
    QTest::newRow("touchpad step") << 2 << QPoint(3, -8) << int(Qt::ScrollUpdate) << 3;
    // A purely sideways turn moves nothing.
    QTest::newRow("sideways turn stays") << 2 << QPoint(-120, 0) << none << 2;
    // The begin and end phases of a gesture move nothing.
    QTest::newRow("gesture start stays") << 2 << QPoint(0, 0) << int(Qt::ScrollBegin) << 2;
    QTest::newRow("gesture end stays") << 2 << QPoint(0, 0) << int(Qt::ScrollEnd) << 2;
}

void TstControls::gridWheelMovesOneRowAndClamps()
{
    QFETCH(int, start);
    QFETCH(QPoint, delta);
    QFETCH(int, phase);
    QFETCH(int, expected);
    RecordSetModel model;
    model.setRecordSet(numbers(5));
    TDBGridEx grid;
    grid.setRecordSetModel(&model);
    grid.resize(300, 300);
    // The start row is set on the model before the event; the grid is not shown, and the event
    // goes straight to the viewport.
    model.setCurrentRow(start);
    wheel(grid.viewport(), delta, Qt::ScrollPhase(phase));
    // The model's current row and the grid's current index must agree after the move.
    QCOMPARE(model.currentRow(), expected);
    QCOMPARE(grid.currentIndex().row(), expected);
}

void TstControls::gridFollowsModelAndReportsTitleClicks()
{
    RecordSetModel model;
    model.setRecordSet(numbers(5));
    TDBGridEx grid;
    grid.setRecordSetModel(&model);
    grid.resize(300, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // A freshly attached grid starts on the first row.
    QCOMPARE(grid.currentIndex().row(), 0);

    // A click on a row makes it the model's current row, and the other way round.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(model.index(3, 0)).center());
    QCOMPARE(model.currentRow(), 3);
    // locate() finds ID 2 at index 1; the grid follows it and keeps a single selected row.
    QVERIFY(model.locate(QStringLiteral("ID"), 2));
    QCOMPARE(grid.currentIndex().row(), 1);
    QCOMPARE(grid.selectionModel()->selectedRows().size(), 1);

    // New columns keep the selected row.
    model.setColumns({{QStringLiteral("NAME"), QStringLiteral("氏名")}});
    // Replacing the columns keeps the current row and the single selection.
    QCOMPARE(grid.currentIndex().row(), 1);
    QCOMPARE(grid.selectionModel()->selectedRows().size(), 1);
    model.setColumns({});

    // Title clicks reach the window and never sort by themselves.
    QSignalSpy spy(&grid, &TDBGridEx::titleClick);
    QHeaderView *header = grid.horizontalHeader();
    // Clicks five pixels into the second title, halfway down the header.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
    QCOMPARE(spy.size(), 1);
    // titleClick carries the column index as its first argument.
    QCOMPARE(spy.at(0).at(0).toInt(), 1);
    // Row 0 still holds ID 1, so the click did not reorder the rows.
    QCOMPARE(model.field(0, QStringLiteral("ID")).asInteger(), 1);
    QVERIFY(!header->isSortIndicatorShown());
}

void TstControls::gridSortsByTitleClicks_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("clicks"); // title columns, in order
    QTest::addColumn<QString>("field"); // the model's sort afterwards
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<int>("firstID");
    // The modes travel through the table as int and are cast back in the case.
    const int off = int(TDBGridEx::TitleSort::Off), notEmpty = int(TDBGridEx::TitleSort::NotWhenEmpty),
              always = int(TDBGridEx::TitleSort::Always);
    // With sorting off, the model's sort field stays empty.
    QTest::newRow("off") << off << 12 << QList<int>{1} << "" << true << 1;
    QTest::newRow("a title sorts ascending") << notEmpty << 12 << QList<int>{1} << "NAME" << true << 1;
    // Descending by NAME puts name9 first, because in text order 9 ranks above any name starting
    // with 1.
    QTest::newRow("the same title again turns round") << notEmpty << 12 << QList<int>{1, 1} << "NAME" << false << 9;
    QTest::newRow("and back") << notEmpty << 12 << QList<int>{1, 1, 1} << "NAME" << true << 1;
    // A click on a different title starts it ascending, whatever the previous direction was.
    QTest::newRow("another title starts ascending") << notEmpty << 12 << QList<int>{1, 1, 0} << "ID" << true << 1;
    // ID sorts as a number, so descending puts 12 first.
    QTest::newRow("descending by number") << notEmpty << 12 << QList<int>{0, 0} << "ID" << false << 12;
    // NotWhenEmpty ignores clicks on an empty list; the 12 rows loaded afterwards stay in ID
    // order.
    QTest::newRow("nothing on an empty list") << notEmpty << 0 << QList<int>{1} << "" << true << 1;
    // Always records the sort even on an empty list, so the 12 rows loaded afterwards come out
    // descending by NAME with name9 first.
    QTest::newRow("kept for the rows read next") << always << 0 << QList<int>{1, 1} << "NAME" << false << 9;
}

// "name10" sorts before "name2" as text, so the first row tells the order apart.
void TstControls::gridSortsByTitleClicks()
{
    QFETCH(int, mode);
    QFETCH(int, rows);
    QFETCH(QList<int>, clicks);
    NumberGrid g(rows, {300, 300});
    RecordSetModel &model = g.model;
    TDBGridEx &grid = g.grid;
    grid.setTitleSort(TDBGridEx::TitleSort(mode));
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QSignalSpy spy(&grid, &TDBGridEx::titleClick);
    QHeaderView *header = grid.horizontalHeader();
    for (int column : clicks)
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    QCOMPARE(spy.size(), clicks.size()); // the window hears every click all the same
    // QTEST reads the named column of the current row, so "field" needs no QFETCH.
    QTEST(model.sortField(), "field");
    QTEST(model.sortOrder() == Qt::AscendingOrder, "ascending");
    // The empty cases load rows only now, to show whether the sort set by the clicks applies to
    // rows read later.
    if (rows == 0)
        model.setRecordSet(numbers(12));
    QTEST(model.field(0, QStringLiteral("ID")).asInteger(), "firstID");
}

void TstControls::gridColumnSizingFollowsItsSize()
{
    NumberGrid g(3, {400, 200});
    RecordSetModel &model = g.model;
    TDBGridEx &grid = g.grid;
    // At the initial 400-pixel width the callback gets fixed = 70, so column 0 becomes 400-70-50 =
    // 280 and column 1 stays 70.
    grid.setColumnSizing(TDBGridEx::fillColumn({0, 70}, [](const TDBGridEx &g, int fixed) {
        const int rest = g.width() - fixed - 50;
        // Below 80 the fill column falls back to 100: at width 190, 190-70-50 = 70 < 80, so 100.
        return rest < 80 ? 100 : rest;
    }));
    // The sizing takes effect as soon as it is set, before the grid is shown.
    QCOMPARE(grid.columnWidth(0), 400 - 70 - 50);
    QCOMPARE(grid.columnWidth(1), 70);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    grid.resize(600, 200);
    // The widths follow a resize only after events are handled, hence QTRY_COMPARE: 600-70-50 =
    // 480.
    QTRY_COMPARE(grid.columnWidth(0), 600 - 70 - 50);
    grid.resize(190, 200);
    QTRY_COMPARE(grid.columnWidth(0), 100);
    QCOMPARE(grid.columnWidth(1), 70);
    // New rows keep the widths.
    model.setRecordSet(numbers(50));
    QCOMPARE(grid.columnWidth(0), 100);
}

void TstControls::shadowReportsOnlyChanges()
{
    TShadow shadow;
    int changes = 0;
    // The callback receives the shadow that changed.
    shadow.onChange = [&](TShadow *sender) {
        QCOMPARE(sender, &shadow);
        ++changes;
    };
    // These three setters report nothing here; only setOffsetTop(3), a new value, reports once.
    shadow.setColor(QColor(0xC0, 0xC0, 0xC0));
    shadow.setOffsetLeft(1);
    shadow.setVisible(true);
    QCOMPARE(changes, 0);
    shadow.setOffsetTop(3);
    QCOMPARE(changes, 1);

    TShadow same;
    same.setOffsetTop(3);
    shadow.assign(same); // reports once even though nothing differs
    QCOMPARE(changes, 2);

    TShadowLabel label;
    // The label's own highlight starts white, shifted one pixel left; its shadow starts silver,
    // one pixel down.
    QCOMPARE(label.highlight()->color(), QColor(Qt::white));
    QCOMPARE(label.highlight()->offsetLeft(), -1);
    QCOMPARE(label.shadow()->color(), QColor(0xC0, 0xC0, 0xC0));
    QCOMPARE(label.shadow()->offsetTop(), 1);
    // setShadow(&same) takes over same's offset, and setShadow(nullptr) leaves the label's shadow
    // as it was.
    label.setShadow(&same);
    QCOMPARE(label.shadow()->offsetTop(), 3);
    label.setShadow(nullptr);
    QCOMPARE(label.shadow()->offsetTop(), 3);
}

namespace {

// A label of the given size with an empty caption, so only its background shows.
QImage labelBackground(QSize size, bool gradation, bool vertical, bool transparent, bool flickerless)
{
    // A green parent under a blue label with gradation colour 0x204080, so each pixel shows which
    // layer drew it.
    QWidget parent;
    QPalette pp = parent.palette();
    pp.setColor(QPalette::Window, QColor(0, 0xFF, 0));
    parent.setPalette(pp);
    parent.setAutoFillBackground(true);
    parent.resize(size);
    // Owned by parent, which deletes it when the function returns.
    auto *label = new TShadowLabel(&parent);
    QPalette lp = label->palette();
    lp.setColor(QPalette::Window, QColor(0, 0, 0xFF));
    label->setPalette(lp);
    label->setGradationColor(QColor(0x20, 0x40, 0x80));
    label->setGradation(gradation);
    label->setGradateVert(vertical);
    label->setTransparent(transparent);
    label->setFlickerless(flickerless);
    label->setGeometry(QRect(QPoint(0, 0), size));
    // Grabbing the parent draws the label over the parent's background, which the transparent row
    // relies on.
    return parent.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

void TstControls::shadowLabelBackground_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("gradation");
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<bool>("transparent");
    QTest::addColumn<bool>("flickerless");
    // The vertical band is drawn both with Flickerless on and with it off, and both must give the
    // same pixels.
    QTest::newRow("vertical band") << QSize(60, 40) << true << true << false << true;
    QTest::newRow("vertical band drawn directly") << QSize(60, 40) << true << true << false << false;
    QTest::newRow("horizontal") << QSize(50, 30) << true << false << false << true;
    // With one pixel along the gradient axis, the only pixel takes the start colour.
    QTest::newRow("one pixel high, vertical") << QSize(30, 1) << true << true << false << true;
    QTest::newRow("one pixel wide, horizontal") << QSize(1, 20) << true << false << false << true;
    QTest::newRow("plain") << QSize(30, 20) << false << true << false << true;
    QTest::newRow("transparent") << QSize(30, 20) << true << true << true << true;
}

void TstControls::shadowLabelBackground()
{
    QFETCH(QSize, size);
    QFETCH(bool, gradation);
    QFETCH(bool, vertical);
    QFETCH(bool, transparent);
    QFETCH(bool, flickerless);
    const QImage image = labelBackground(size, gradation, vertical, transparent, flickerless);
    const QColor start(0x20, 0x40, 0x80), end(0, 0, 0xFF);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            QColor expected;
            if (transparent) {
                expected = QColor(0, 0xFF, 0);
            } else if (!gradation) {
                expected = end;
            } else {
                // The gradient runs from the gradation colour at the first row or column to the
                // Window colour at the last.
                const int steps = vertical ? size.height() : size.width();
                // t runs from 0 to 1 over steps-1 intervals: with 40 rows, row 0 is the start
                // colour and row 39 exactly the end colour.
                const double t = steps == 1 ? 0.0 : double(vertical ? y : x) / (steps - 1);
                // each channel from start to end, truncated, not rounded: 0x20 - 0x20 * t and so on
                const auto channel = [t](int from, int to) { return int(from + (to - from) * t); };
                expected = QColor(channel(start.red(), end.red()), channel(start.green(), end.green()),
                                  channel(start.blue(), end.blue()));
            }
            // The first wrong pixel ends the case, naming its position and both colours.
            if (image.pixelColor(x, y) != expected)
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is %3, expected %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(image.pixelColor(x, y).name(), expected.name())));
        }
    }
}

namespace {

// Which of the colours occur as pixels in the columns [from, to) of the image.
QVector<bool> coloursIn(const QImage &image, int from, int to, const QVector<QColor> &colours)
{
    // One flag per colour; pixels match only when exactly equal, so mixed antialiased edge pixels
    // count for no colour.
    QVector<bool> found(colours.size(), false);
    for (int y = 0; y < image.height(); ++y)
        for (int x = from; x < to; ++x)
            for (int i = 0; i < colours.size(); ++i)
                if (image.pixel(x, y) == colours.at(i).rgb())
                    found[i] = true;
    return found;
}

TShadowLabel *textLabel(QWidget *parent, const QString &caption)
{
    // Owned by parent; the caller's widget deletes it.
    auto *label = new TShadowLabel(parent);
    QFont font(QStringLiteral("IPAGothic"));
    font.setPixelSize(40);
    font.setBold(true);
    label->setFont(font);
    QPalette p = label->palette();
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::WindowText, QColor(200, 0, 0));
    label->setPalette(p);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Shadow and highlight are hidden, so the only coloured pixels belong to the text.
    label->shadow()->setVisible(false);
    label->highlight()->setVisible(false);
    // Font, mid and end colours each sit in a different channel, so any blend of them shows up as
    // a distinct value.
    label->setTextMidColor(QColor(0, 200, 0));
    label->setTextGradationColor(QColor(0, 0, 200));
    label->setText(caption);
    label->setGeometry(0, 0, 300, 50);
    return label;
}

} // namespace

void TstControls::shadowLabelTextGradient_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("gradation");
    QTest::addColumn<QVector<QColor>>("colours"); // of each character in turn
    const QColor font(200, 0, 0), mid(0, 200, 0), end(0, 0, 200);
    // A single character keeps the font colour even with two-colour gradation.
    QTest::newRow("one character stays plain") << "A" << int(TShadowLabel::tg2Colors) << QVector<QColor>{font};
    QTest::newRow("two colours") << "AB" << int(TShadowLabel::tg2Colors) << QVector<QColor>{font, end};
    // With two colours the middle of three characters gets the halfway blend (100,0,100).
    QTest::newRow("two colours, three letters")
        << "ABC" << int(TShadowLabel::tg2Colors) << QVector<QColor>{font, QColor(100, 0, 100), end};
    // Three-colour gradation on two characters skips the mid colour.
    QTest::newRow("three colours on two characters")
        << "AB" << int(TShadowLabel::tg3Colors) << QVector<QColor>{font, end};
    QTest::newRow("three colours, ABC") << "ABC" << int(TShadowLabel::tg3Colors) << QVector<QColor>{font, mid, end};
    // With five characters the mid colour covers the second and third, and the fourth is halfway
    // from mid to end, (0,100,100).
    QTest::newRow("three colours, ABCDE")
        << "ABCDE" << int(TShadowLabel::tg3Colors) << QVector<QColor>{font, mid, mid, QColor(0, 100, 100), end};
    QTest::newRow("no gradation") << "AB" << int(TShadowLabel::tgNone) << QVector<QColor>{font, font};
}

// Each character lies in its own cell from the left edge and has exactly its colour.
void TstControls::shadowLabelTextGradient()
{
    QFETCH(QString, caption);
    QFETCH(int, gradation);
    QFETCH(QVector<QColor>, colours);
    QWidget parent;
    parent.resize(300, 50);
    TShadowLabel *label = textLabel(&parent, caption);
    label->setTextGradation(TShadowLabel::TTextGradation(gradation));
    const QImage image = label->grab().toImage().convertToFormat(QImage::Format_RGB32);

    const QFontMetrics metrics(label->font());
    // The three pure colours and the two halfway blends that the rows can expect.
    QVector<QColor> all{QColor(200, 0, 0), QColor(0, 200, 0), QColor(0, 0, 200), QColor(100, 0, 100),
                        QColor(0, 100, 100)};
    int x = 0;
    for (int i = 0; i < caption.size(); ++i) {
        const int width = metrics.horizontalAdvance(caption.at(i));
        // Shrinking each cell by one pixel on each side keeps a neighbour's edge pixels out of it.
        const QVector<bool> found = coloursIn(image, x + 1, x + width - 1, all);
        // Each cell holds its expected colour and none of the others.
        for (int c = 0; c < all.size(); ++c)
            QVERIFY2(found.at(c) == (all.at(c) == colours.at(i)),
                     qPrintable(QStringLiteral("character %1, colour %2").arg(i).arg(all.at(c).name())));
        x += width;
    }
}

void TstControls::shadowLabelCopiesAndDisabledColours()
{
    QWidget parent;
    parent.resize(300, 50);
    // A filled square gives a solid area; the shadow, blue and 6 pixels down-right, and the
    // highlight, green and 3 pixels up-left, show around it.
    TShadowLabel *label = textLabel(&parent, QStringLiteral("■"));
    label->shadow()->setVisible(true);
    label->shadow()->setColor(QColor(0, 0, 200));
    label->shadow()->setOffsetLeft(6);
    label->shadow()->setOffsetTop(6);
    label->highlight()->setVisible(true);
    label->highlight()->setColor(QColor(0, 200, 0));
    label->highlight()->setOffsetLeft(-3);
    label->highlight()->setOffsetTop(-3);
    // The last two colours, grey 0x808080 and the palette's active Dark, make up the disabled
    // look.
    const QVector<QColor> colours{QColor(200, 0, 0), QColor(0, 0, 200), QColor(0, 200, 0), QColor(0x80, 0x80, 0x80),
                                  label->palette().color(QPalette::Active, QPalette::Dark)};
    const QImage enabled = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Enabled: text, shadow and highlight colours all appear, and neither disabled colour does.
    QCOMPARE(coloursIn(enabled, 0, 300, colours), (QVector<bool>{true, true, true, false, false}));
    // The text lies on top: the square's centre has the text colour.
    const int side = QFontMetrics(label->font()).horizontalAdvance(QStringLiteral("■"));
    // Drawn last, the text covers the shadow and highlight at the square's centre.
    QCOMPARE(enabled.pixelColor(side / 2, 20), QColor(200, 0, 0));

    label->setEnabled(false);
    const QImage disabled = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QVector<bool> found = coloursIn(disabled, 0, 300, colours);
    // Disabled: none of the enabled colours remain, and both grey and Dark appear.
    QVERIFY(!found.at(0) && !found.at(1) && !found.at(2));
    QVERIFY(found.at(3) && found.at(4));
}

void TstControls::shadowLabelSurrogatePairIsOneCharacter()
{
    // Two characters of two code units each: the first in the font colour, the second in
    // the end colour, nothing in between.
    const QString caption = QString::fromUcs4(U"\U00020BB7\U00020BB7");
    QWidget parent;
    parent.resize(300, 50);
    TShadowLabel *label = textLabel(&parent, caption);
    label->setTextGradation(TShadowLabel::tg2Colors);
    const QImage image = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QFontMetrics metrics(label->font());
    // Each half of the string is one surrogate pair of two code units, so the two widths bound the
    // two characters.
    const int first = metrics.horizontalAdvance(caption.left(2));
    const int second = metrics.horizontalAdvance(caption.mid(2));
    const QVector<QColor> colours{QColor(200, 0, 0), QColor(0, 0, 200), QColor(100, 0, 100)};
    // The halfway blend appears in neither cell, so each pair counted as one character in the
    // gradient.
    QCOMPARE(coloursIn(image, 1, first - 1, colours), (QVector<bool>{true, false, false}));
    QCOMPARE(coloursIn(image, first + 1, first + second - 1, colours), (QVector<bool>{false, true, false}));
}

void TstControls::shadowLabelCentresTallTextUpwards()
{
    // A 40-pixel font in a 30-pixel label: the text rectangle moves up by half the excess
    // (and still clips at its own bottom), so the label shows the rows of the same text
    // drawn from the top of a tall label, shifted up.
    QWidget parent;
    parent.resize(300, 120);
    TShadowLabel *centred = textLabel(&parent, QStringLiteral("Kovo"));
    centred->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    centred->setGeometry(0, 0, 300, 30);
    TShadowLabel *top = textLabel(&parent, QStringLiteral("Kovo"));
    // Top-aligned in 120 pixels, the tall label draws the text unclipped from y=0.
    top->setGeometry(0, 0, 300, 120);
    const QImage small = centred->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage tall = top->grab().toImage().convertToFormat(QImage::Format_RGB32);

    const int textHeight =
        QFontMetrics(top->font()).boundingRect(QRect(0, 0, 300, 30), Qt::AlignLeft, QStringLiteral("Kovo")).height();
    // For a 40-pixel font textHeight exceeds 30, so shift is half the excess; textHeight 46 gives
    // -((30-46)/2) = 8.
    const int shift = -((30 - textHeight) / 2);
    QVERIFY(shift > 0);
    // The small label's top 30-shift rows equal the tall label's rows starting at shift.
    QCOMPARE(small.copy(0, 0, 300, 30 - shift), tall.copy(0, shift, 300, 30 - shift));
}

void TstControls::shadowLabelPathEllipsis_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("ending");
    // A path that fits comes back unchanged.
    QTest::newRow("fits") << "C:\\OVO2\\a.txt" << 400 << "C:\\OVO2\\a.txt";
    // Too long: the result is a leading part of the path followed by three dots, the last
    // separator and the file name.
    QTest::newRow("backslashes") << "C:\\Users\\kovo\\Documents\\backup\\OVO2.backup" << 200 << "...\\OVO2.backup";
    QTest::newRow("slashes") << "/home/kovo/backups/2024/OVO2202401011200.backup" << 260
                             << "...\\/OVO2202401011200.backup";
    // An empty ending marks text with no separator to cut at; the result must contain U+2026 and
    // still end with "backup".
    QTest::newRow("no separator") << "OVO2202401011200202401011200.backup" << 120 << "";
}

void TstControls::shadowLabelPathEllipsis()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, ending);
    // A "\\/" pair in a row's ending becomes a plain slash.
    ending.replace(QStringLiteral("\\/"), QStringLiteral("/"));
    QFont font(QStringLiteral("IPAGothic"));
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    const QString shown = ElidePath(metrics, text, width);
    // In every case the result fits within the width.
    QVERIFY(metrics.horizontalAdvance(shown) <= width);
    if (metrics.horizontalAdvance(text) <= width) {
        QCOMPARE(shown, text);
        return;
    }
    if (ending.isEmpty()) {
        QVERIFY(shown.contains(QChar(0x2026)));
        QVERIFY(shown.endsWith(QStringLiteral("backup")));
        return;
    }
    QVERIFY2(shown.endsWith(ending), qPrintable(shown));
    // Whatever precedes the ending must be a non-empty prefix of the original path.
    const QString start = shown.left(shown.size() - ending.size());
    QVERIFY(!start.isEmpty() && text.startsWith(start));
}

QTEST_MAIN(TstControls)
#include "tst_controls.moc"
