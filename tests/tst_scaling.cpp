#include "components/controls/ShadoLbl.h"

#include <QApplication>
#include <QLabel>
#include <QtTest>

namespace {

// The aligned 2 × 2 blocks of an image that are not of one colour. An image drawn at one
// pixel per point and then magnified twice has none; text drawn at the screen's density
// has one wherever an edge runs through a block.
int MixedBlocks(const QImage &image)
{
    int mixed = 0;
    for (int y = 0; y + 1 < image.height(); y += 2)
        for (int x = 0; x + 1 < image.width(); x += 2) {
            const QRgb first = image.pixel(x, y);
            if (image.pixel(x + 1, y) != first || image.pixel(x, y + 1) != first || image.pixel(x + 1, y + 1) != first)
                ++mixed;
        }
    return mixed;
}

template <class Label> QImage Rendered(Label &label)
{
    QFont font(QStringLiteral("IPAGothic"));
    font.setPixelSize(16);
    label.setFont(font);
    QPalette palette = label.palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    label.setPalette(palette);
    label.setAutoFillBackground(true);
    label.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label.setText(QStringLiteral("身体拘束管理一覧 ユーザーID"));
    label.resize(240, 24);
    return label.grab().toImage();
}

} // namespace

class TstScaling : public QObject {
    Q_OBJECT
private slots:
    void shadowLabelIsAsSharpAsPlainLabel();
};

void TstScaling::shadowLabelIsAsSharpAsPlainLabel()
{
    QLabel plain;
    TShadowLabel painted;
    painted.shadow()->setVisible(false);
    painted.highlight()->setVisible(false);
    const QImage expected = Rendered(plain);
    const QImage image = Rendered(painted);
    QCOMPARE(image.devicePixelRatio(), 2.0);
    QCOMPARE(image.size(), QSize(480, 48));
    const int sharp = MixedBlocks(expected);
    QVERIFY(sharp > 50);
    QVERIFY2(MixedBlocks(image) * 10 >= sharp * 9,
             qPrintable(QStringLiteral("%1 edge blocks, a plain label %2").arg(MixedBlocks(image)).arg(sharp)));
}

int main(int argc, char **argv)
{
    // The whole program runs at two pixels per point, as on a high-resolution screen.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TstScaling test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_scaling.moc"
