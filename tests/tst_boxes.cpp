#include "app/FrmMainU.h"
#include "cases/FrmInputU.h"
#include "masters/FrmMntKanjaU.h"
#include "masters/FrmOutCsvJDataU.h"
#include "platform/core/DbConnection.h"
#include "platform/widgets/KovoApplication.h"
#include "setup/FrmFstMainU.h"
#include "tests/support/WindowTest.h"
#include "tests/support/WindowTestBase.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QtTest>

// The windows as a user sees them, rendered offscreen at the scale this program runs at
// (QT_SCALE_FACTOR: 1, 1.5 and 2 in the suite): every box as high as its text, every caption whole,
// no label against a button. KOVO_TEST_SHOTS=<folder> keeps each rendered window as a PNG.
namespace {

bool shownIn(const QWidget *control, const QWidget *window)
{
    return control->isVisibleTo(window) && control->width() > 0 && control->height() > 0;
}

QString nameOf(const QWidget *control)
{
    if (!control->objectName().isEmpty())
        return control->objectName();
    return QString::fromLatin1(control->metaObject()->className());
}

QRect inWindow(const QWidget *control, const QWidget *window)
{
    return QRect(control->mapTo(window, QPoint(0, 0)), control->size());
}

// An edit, a date or number box, a drop-down: the text and the frame above and below it.
QStringList lowBoxes(QWidget *window)
{
    QStringList faults;
    const auto check = [&](QWidget *box) {
        if (!shownIn(box, window))
            return;
        const int needed = box->fontMetrics().height() + 2 * box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
        if (box->height() < needed)
            faults << QStringLiteral("%1 is %2 px high, its text and frame need %3")
                          .arg(nameOf(box))
                          .arg(box->height())
                          .arg(needed);
    };
    for (QLineEdit *box : window->findChildren<QLineEdit *>())
        if (!qobject_cast<QAbstractSpinBox *>(box->parentWidget()) && !qobject_cast<QComboBox *>(box->parentWidget()))
            check(box);
    for (QAbstractSpinBox *box : window->findChildren<QAbstractSpinBox *>())
        check(box);
    for (QComboBox *box : window->findChildren<QComboBox *>())
        check(box);
    return faults;
}

// Where a one-line label draws its text (the whole of it: no caption is cut).
QRect textRect(const QLabel *label)
{
    const QRect area = label->contentsRect();
    const QFontMetrics metrics = label->fontMetrics();
    QString text = label->text();
    text.remove(u'&');
    const QSize size(metrics.horizontalAdvance(text), metrics.height());
    return QStyle::alignedRect(label->layoutDirection(), label->alignment(), size, area);
}

bool plainOneLine(const QLabel *label)
{
    return !label->text().isEmpty() && !label->wordWrap() && label->textFormat() != Qt::RichText
        && !Qt::mightBeRichText(label->text());
}

// Captions cut at either end, and labels whose text touches a button beside it (closer than
// four pixels, as a label's text stands off its neighbour in the layouts of these windows).
QStringList cutOrCrowdedLabels(QWidget *window)
{
    QStringList faults;
    const QList<QAbstractButton *> buttons = window->findChildren<QAbstractButton *>();
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (!shownIn(label, window) || !plainOneLine(label))
            continue;
        const QRect text = textRect(label);
        const QRect area = label->contentsRect();
        if (text.left() < area.left() || text.right() > area.right())
            faults << QStringLiteral("「%1」 is cut: %2 px of text in %3 px")
                          .arg(label->text())
                          .arg(text.width())
                          .arg(area.width());
        const QRect drawn = text.translated(label->mapTo(window, QPoint(0, 0))).intersected(inWindow(label, window));
        for (QAbstractButton *button : buttons) {
            if (!shownIn(button, window))
                continue;
            const QRect face = inWindow(button, window);
            if (face.top() > drawn.bottom() || face.bottom() < drawn.top())
                continue;
            if (drawn.adjusted(-4, 0, 4, 0).intersects(face))
                faults << QStringLiteral("「%1」 touches the button 「%2」").arg(label->text(), button->text());
        }
    }
    return faults;
}

void keepShot(QWidget *window, const QString &name)
{
    const QString folder = qEnvironmentVariable("KOVO_TEST_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
    window->grab().save(QDir(folder).filePath(QStringLiteral("%1-x%2.png").arg(name, scale)));
}

void checkWindow(QWidget *window, const QString &name)
{
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    keepShot(window, name);
    const QStringList faults = lowBoxes(window) + cutOrCrowdedLabels(window);
    QVERIFY2(faults.isEmpty(), qPrintable(name + QStringLiteral(":\n") + faults.join(u'\n')));
}

} // namespace

class TstBoxes : public WindowTestBase {
    Q_OBJECT
public:
    TstBoxes() : WindowTestBase(TestDatabase::Content::Setup) { }

private slots:
    void setupTool();
    void patientMaintenance();
    void caseEntry();
    void restraintCsv();
    void mainWindow();
};

void TstBoxes::setupTool()
{
    DbConnection unopened;
    TFrmFstMain window(unopened);
    checkWindow(&window, QStringLiteral("setup"));
    QCOMPARE(dialogs().texts(), QStringList());
}

void TstBoxes::patientMaintenance()
{
    TFrmMntKanja window;
    checkWindow(&window, QStringLiteral("patients"));
    QCOMPARE(dialogs().texts(), QStringList());
}

void TstBoxes::caseEntry()
{
    TFrmInput window;
    checkWindow(&window, QStringLiteral("case"));
    QCOMPARE(dialogs().texts(), QStringList());
}

void TstBoxes::restraintCsv()
{
    TFrmOutCsvJData window;
    checkWindow(&window, QStringLiteral("restraint-csv"));
    QCOMPARE(dialogs().texts(), QStringList());
}

// The main window as it stands after the login and the first list (表示件数 and its box among
// the filters).
void TstBoxes::mainWindow()
{
    database().ensureUser(QStringLiteral("admin"), TUserRank::Administrator);
    whenModal([](QWidget *login) {
        child<QLineEdit>(login, "edtUser")->setText(QStringLiteral("admin"));
        child<QLineEdit>(login, "edtPass")->setText(TestDatabase::userPassword());
        child<QPushButton>(login, "Button1")->click();
    });
    TFrmMain window;
    window.InitMain();
    checkWindow(&window, QStringLiteral("main"));
    QCOMPARE(dialogs().texts(), QStringList());
}

int main(int argc, char **argv)
{
    KovoApplication app(argc, argv);
    app.installJapaneseEnvironment();
    TstBoxes test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_boxes.moc"
