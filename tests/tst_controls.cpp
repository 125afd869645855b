#include "DBGridEx.h"
#include "RecordSetModel.h"
#include "WakuLabel.h"

#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>

namespace {

QImage grabbed(QWidget *w)
{
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

RecordSet numbers(int count)
{
    QVector<QVector<QVariant>> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back({i + 1, QStringLiteral("name%1").arg(i + 1)});
    return RecordSet({QStringLiteral("ID"), QStringLiteral("NAME")}, rows);
}

void wheel(QWidget *target, int delta)
{
    QWheelEvent e(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &e);
    QVERIFY(e.isAccepted());
}

} // namespace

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
};

void TstControls::wakuLabelFrameAndText()
{
    TWakuLabel label;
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
    for (QPoint p : {QPoint(0, 0), QPoint(119, 0), QPoint(0, 29), QPoint(119, 29), QPoint(60, 0), QPoint(0, 15)})
        QCOMPARE(img.pixel(p), frame);
    QCOMPARE(img.pixel(1, 1), qRgb(255, 255, 255));

    // Right-aligned text ends just inside the frame, centred vertically.
    int leftmost = 120, top = 30, bottom = -1;
    for (int y = 1; y < 29; ++y)
        for (int x = 1; x < 119; ++x)
            if (qGray(img.pixel(x, y)) < 128) {
                leftmost = std::min(leftmost, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    QVERIFY(leftmost > 60);
    QVERIFY(top > 3 && bottom < 26);

    label.setOutlineColor(Qt::red);
    QCOMPARE(grabbed(&label).pixel(0, 0), qRgb(255, 0, 0));
}

void TstControls::wakuLabelWithoutOutlinePaintsLikePlainLabel()
{
    TWakuLabel waku;
    QLabel plain;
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
    QCOMPARE(framed.width(), plain.width() + 2);
    QCOMPARE(framed.height(), plain.height());

    // The frame alone does not resize; without AutoSize the caption does not either.
    TWakuLabel fixed;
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
    model.setColumns({{QStringLiteral("ID"), QStringLiteral("番号")}, {QStringLiteral("NAME"), QStringLiteral("氏名")}});
    TDBGridEx grid;
    grid.setRecordSetModel(&model);
    grid.setColumnWidth(0, 60);
    grid.setColumnWidth(1, 60);
    grid.resize(300, 150);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    QHeaderView *header = grid.horizontalHeader();
    const QImage img = grabbed(header);
    const int h = img.height();
    QVERIFY(h > 8);
    // Near white at the top, the caption colour at the bottom, silver on a title's left edge.
    const QRgb top = img.pixel(30, 0), bottom = img.pixel(30, h - 1);
    QVERIFY(qRed(top) > 250 && qGreen(top) > 250 && qBlue(top) > 250);
    const QColor end = TDBGridEx::titleBottomColour();
    QVERIFY(std::abs(qRed(bottom) - end.red()) <= 3 && std::abs(qBlue(bottom) - end.blue()) <= 3);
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
    grid.setOnDrawColumnCell([&](int row, int, bool selected, TDBGridEx::CellStyle &style) {
        style.text = selected ? QColor(Qt::white) : QColor(Qt::black);
        style.background = selected ? QColor(0x00, 0x00, 0x80)
                                    : (model.field(row, QStringLiteral("ID")).asInteger() == 3
                                           ? QColor(0xC0, 0xC0, 0xC0) : QColor(Qt::white));
    });
    grid.resize(300, 200);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    model.setCurrentRow(1);

    const QImage img = grabbed(grid.viewport());
    auto colourAt = [&](int row) {
        const QRect r = grid.visualRect(model.index(row, 1));
        return img.pixel(r.right() - 2, r.center().y());
    };
    QCOMPARE(colourAt(0), qRgb(255, 255, 255));
    QCOMPARE(colourAt(1), qRgb(0, 0, 0x80));
    QCOMPARE(colourAt(2), qRgb(0xC0, 0xC0, 0xC0));
    QCOMPARE(colourAt(3), qRgb(255, 255, 255));
}

void TstControls::gridWheelMovesOneRowAndClamps_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("delta");
    QTest::addColumn<int>("expected");
    QTest::newRow("up 120") << 2 << 120 << 1;
    QTest::newRow("up 240 still one") << 2 << 240 << 1;
    QTest::newRow("down -120") << 2 << -120 << 3;
    QTest::newRow("zero moves down") << 2 << 0 << 3;
    QTest::newRow("clamped at first") << 0 << 120 << 0;
    QTest::newRow("clamped at last") << 4 << -120 << 4;
}

void TstControls::gridWheelMovesOneRowAndClamps()
{
    QFETCH(int, start);
    QFETCH(int, delta);
    QFETCH(int, expected);
    RecordSetModel model;
    model.setRecordSet(numbers(5));
    TDBGridEx grid;
    grid.setRecordSetModel(&model);
    grid.resize(300, 300);
    model.setCurrentRow(start);
    wheel(grid.viewport(), delta);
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
    QCOMPARE(grid.currentIndex().row(), 0);

    // A click on a row makes it the model's current row, and the other way round.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(model.index(3, 0)).center());
    QCOMPARE(model.currentRow(), 3);
    QVERIFY(model.locate(QStringLiteral("ID"), 2));
    QCOMPARE(grid.currentIndex().row(), 1);
    QCOMPARE(grid.selectionModel()->selectedRows().size(), 1);

    // Title clicks reach the window and never sort by themselves.
    QSignalSpy spy(&grid, &TDBGridEx::titleClick);
    QHeaderView *header = grid.horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 1);
    QCOMPARE(model.field(0, QStringLiteral("ID")).asInteger(), 1);
    QVERIFY(!header->isSortIndicatorShown());
}

QTEST_MAIN(TstControls)
#include "tst_controls.moc"
