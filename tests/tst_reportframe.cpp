// The skeleton shared by every report: the action, the printer set-up, the document
// sequence, CSV files and the byte cut of names.
#include "components/print/PageView.h"
#include "components/print/plPrev.h"
#include "components/print/plSetPrinter.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/FileDialog.h"
#include "session/CommonU.h"
#include "tests/support/PreviewCapture.h"
#include "tests/support/WindowTest.h"
#include "ui/ReportFrame.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <stdexcept>

// Tests share m_dir for CSV output; cleanup clears any fake printer queues after each test
// function.
class TstReportFrame : public QObject {
    Q_OBJECT
private slots:
    // Sets the caption that dialogs show; the tests compare captions against AppTitle or its
    // literal text.
    void initTestCase() { Dialogs::setApplicationTitle(AppTitle); }
    // Runs after every test function, so a fake queue list set by one test cannot reach the next.
    void cleanup() { PrinterObject::setQueuesForTesting(std::nullopt); }

    void reportAction_data();
    void reportAction();
    void failingReportIsShownInItsOwnWords_data();
    void failingReportIsShownInItsOwnWords();
    void everyDocumentStartsFromDefaultA4_data();
    void everyDocumentStartsFromDefaultA4();
    void failingDrawingStillShowsWhatWasDrawn();
    void noPrinterPreviewsOnA4();
    void csvFileBytes();
    void csvFileReplacesOldOne();
    void csvWriting_data();
    void csvWriting();
    void csvTextFields_data();
    void csvTextFields();
    void failedCsvWriteIsNotConfirmed();
    void textLines_data();
    void textLines();
    void nameCut_data();
    void nameCut();

private:
    // Removed with the test object, together with every CSV written into it.
    QTemporaryDir m_dir;
};

void TstReportFrame::reportAction_data()
{
    // yes answers the first question, rows is what the loader returns, loaded says whether the
    // loader should run, texts lists the messages shown, and output says whether output should
    // run.
    QTest::addColumn<bool>("yes");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("output");

    const QString ask = QStringLiteral("実行しますか？");
    const QString none = QStringLiteral("該当データはありませんでした。");
    // Answering no stops before loading, even though the loader would find rows.
    QTest::newRow("no loads nothing") << false << 3 << false << QStringList{ask} << false;
    // Zero rows shows the "no data" notice and skips output, and the action reports false.
    QTest::newRow("no rows") << true << 0 << true << QStringList{ask, none} << false;
    QTest::newRow("rows") << true << 2 << true << QStringList{ask} << true;
}

void TstReportFrame::reportAction()
{
    QFETCH(bool, yes);
    QFETCH(int, rows);
    QFETCH(bool, output);
    QFETCH(bool, loaded);
    // loaded is kept as the expected value and then reused as the flag the loader sets.
    const bool expectLoaded = loaded;
    Dialogs::Script script;
    // The script answers the first question shown.
    script.answer(yes);
    loaded = false;
    bool outputRan = false;
    const bool ran = ReportFrame::RunReportAction(
        nullptr,
        [&] {
            loaded = true;
            // The loader returns the row count; zero means nothing was found.
            return qsizetype(rows);
        },
        QStringLiteral("該当データはありませんでした。"), [&] { outputRan = true; });
    QCOMPARE(loaded, expectLoaded);
    QFETCH(QStringList, texts);
    QCOMPARE(ran, output);
    QCOMPARE(outputRan, output);
    QCOMPARE(script.texts(), texts);
    // Every dialog shown carries the application caption and the information icon.
    for (const Dialogs::Shown &shown : script.shown()) {
        QCOMPARE(shown.caption, QString("身体拘束管理支援「Kovo」"));
        QCOMPARE(shown.icon, Dialogs::Icon::Information);
    }
    // The question offers two buttons, while the "no data" notice has only OK.
    QCOMPARE(script.shown().first().buttons.size(), 2);
    if (texts.size() > 1)
        QCOMPARE(script.shown().last().buttons, QStringList{"OK"});
}

void TstReportFrame::failingReportIsShownInItsOwnWords_data()
{
    QTest::addColumn<bool>("inLoader");
    QTest::newRow("loader") << true;
    QTest::newRow("output") << false;
}

// A failure that is not the database's (a file that cannot be written, say) is shown as the
// application's error display shows it: in its own words, under the application title.
void TstReportFrame::failingReportIsShownInItsOwnWords()
{
    QFETCH(bool, inLoader);
    const QString failure = QStringLiteral("ファイル「x.csv」に書き込めませんでした。");
    Dialogs::Script script;
    script.answer(true);
    // The same thrower serves as loader or output, depending on the row.
    const auto fail = [&] { throw std::runtime_error(failure.toStdString()); };
    QWidget owner;
    const bool ran = ReportFrame::RunReportAction(
        &owner,
        [&] {
            if (inLoader)
                fail();
            return qsizetype(1);
        },
        QStringLiteral("該当データはありませんでした。"), fail);
    // No try block surrounds the call, so RunReportAction must catch the failure itself and return
    // false.
    QVERIFY(!ran);
    // The exception's text is shown word for word as the second dialog, after the question.
    QCOMPARE(script.texts(), (QStringList{QStringLiteral("実行しますか？"), failure}));
    QCOMPARE(script.shown().last().caption, QStringLiteral("身体拘束管理支援「Kovo」"));
}

void TstReportFrame::everyDocumentStartsFromDefaultA4_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // Widths and heights are A4's 210 × 297 mm in tenths of a millimetre.
    QTest::newRow("portrait") << int(poPortrait) << 2100 << 2970;
    QTest::newRow("landscape") << int(poLandscape) << 2970 << 2100;
}

void TstReportFrame::everyDocumentStartsFromDefaultA4()
{
    QFETCH(int, orientation);
    QFETCH(int, width);
    QFETCH(int, height);
    // Two fake queues let the test pick a printer other than the default.
    PrinterObject::setQueuesForTesting(QStringList{"Office", "Lab"});
    // Records each preview's title, printer settings and pages without showing a window.
    PreviewCapture capture;
    TplSetPrinter plSetPrinter1;
    TplPrev plPrev1;
    ReportFrame::InitPreview(plPrev1);

    // What a user chose in the previous preview: another printer, A3, the other orientation.
    plSetPrinter1.setPrinterName("Lab");
    plSetPrinter1.setPaperNumber(8);
    plSetPrinter1.setOrientation(orientation == poPortrait ? poLandscape : poPortrait);
    // CallSetting applies the changed printer, paper and orientation to the component.
    plSetPrinter1.CallSetting();

    // Two documents in a row, each expected to start from the default again.
    for (const QString &title : {QStringLiteral("一回目"), QStringLiteral("二回目")}) {
        ReportFrame::SetupPrinter(plSetPrinter1, plPrev1, TPrinterOrientation(orientation), title);
        ReportFrame::RunDocument(plPrev1, [&] {
            plPrev1.TextOutLT(100, 100, title);
            plPrev1.NewPage();
            plPrev1.TextOutLT(100, 100, title + "2");
        });
        const CapturedPreview &shown = capture.shown().last();
        QCOMPARE(shown.title, title);
        // The printer is back to the default queue, although "Lab" was chosen before.
        QCOMPARE(shown.printer.printerName, PrinterObject::instance().defaultPrinterName());
        QCOMPARE(shown.printer.paperNumber, 9);
        QCOMPARE(shown.printer.landscape, orientation == poLandscape);
        // A4 on the device, to its pixels.
        QVERIFY2(qAbs(shown.paperWidth - width) <= 1 && qAbs(shown.paperHeight - height) <= 1,
                 qPrintable(QStringLiteral("%1 x %2").arg(shown.paperWidth).arg(shown.paperHeight)));
        QCOMPARE(shown.pages.size(), 2);
        QCOMPARE(pageTexts(*shown.pages.at(0)), QStringList{title});
        QCOMPARE(pageTexts(*shown.pages.at(1)), QStringList{title + "2"});
        // The wait cursor is gone once the document has been shown.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        // The preview changes the printer once more before the next document.
        plSetPrinter1.setPrinterName("Office");
        plSetPrinter1.setPaperNumber(8);
        plSetPrinter1.CallSetting();
    }
    QCOMPARE(capture.shown().size(), 2);
}

void TstReportFrame::noPrinterPreviewsOnA4()
{
    // No printer at all, not even the PDF output; the components are made before the printers
    // went, as a report window made earlier holds them.
    TplSetPrinter plSetPrinter1;
    TplPrev plPrev1;
    ReportFrame::InitPreview(plPrev1);
    // The second argument false also removes the PDF output, leaving no printer at all.
    PrinterObject::setQueuesForTesting(QStringList{}, false);

    QString label;
    QSize view;
    Dialogs::Script script;
    // Runs when the preview opens modally: it reads the status text and the page view size,
    // presses Print and closes the preview.
    whenModal([&](QWidget *form) {
        QCoreApplication::processEvents();
        label = form->findChild<QLabel *>("StatusPanel0")->text();
        view = form->findChild<PageView *>("Image1")->size();
        form->findChild<QToolButton *>("PrintBtn")->click();
        form->close();
    });
    ReportFrame::SetupPrinter(plSetPrinter1, plPrev1, poPortrait, QStringLiteral("一覧"));
    ReportFrame::RunDocument(plPrev1, [&] { plPrev1.TextOutLT(100, 100, QStringLiteral("本文")); });

    QVERIFY(plPrev1.NoPrinter());
    // Even without a printer, the paper stays A4.
    QCOMPARE(plPrev1.PaperWidth(), 2100);
    QCOMPARE(plPrev1.PaperHeight(), 2970);
    QCOMPARE(label, QStringLiteral("  A4   1/1ページ"));
    QVERIFY2(view.width() > 50 && view.height() > 50,
             qPrintable(QStringLiteral("%1x%2").arg(view.width()).arg(view.height())));
    // Pressing Print with no printer shows this one message and nothing else.
    QCOMPARE(script.texts(), QStringList{QStringLiteral("プリンタがインストールされていないので印刷できません．　　")});
}

void TstReportFrame::failingDrawingStillShowsWhatWasDrawn()
{
    PreviewCapture capture;
    TplSetPrinter plSetPrinter1;
    TplPrev plPrev1;
    // SetupPrinter is used here without InitPreview.
    ReportFrame::SetupPrinter(plSetPrinter1, plPrev1, poPortrait, QStringLiteral("記録"));
    bool thrown = false;
    try {
        ReportFrame::RunDocument(plPrev1, [&] {
            plPrev1.TextOutLT(100, 100, "1頁");
            plPrev1.NewPage();
            plPrev1.TextOutLT(100, 100, "2頁");
            // Thrown after two pages are drawn, from inside the drawing.
            throw std::runtime_error("読込失敗");
        });
    } catch (const std::runtime_error &e) {
        thrown = QString::fromUtf8(e.what()) == "読込失敗";
    }
    QVERIFY(thrown);
    // The preview is still shown once, with both drawn pages.
    QCOMPARE(capture.shown().size(), 1);
    QCOMPARE(capture.shown().first().pages.size(), 2);
    QCOMPARE(pageTexts(*capture.shown().first().pages.at(1)), QStringList{"2頁"});
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    // The component is free for the next document.
    ReportFrame::RunDocument(plPrev1, [&] { plPrev1.TextOutLT(0, 0, "次"); });
    QCOMPARE(capture.shown().size(), 2);
}

void TstReportFrame::csvFileBytes()
{
    const QString file = m_dir.filePath("bytes.csv");
    // Japanese text in Windows Japanese, the wave dash in its Windows form, CR LF after every
    // line including the last, no byte order mark.
    ReportFrame::SaveCsvFile({QStringLiteral("\"あ\",1"), QStringLiteral("〜,\"\"")}, file);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Compares raw bytes, so any change of encoding, line end or added mark fails.
    QCOMPARE(f.readAll(), QByteArray("\"\x82\xa0\",1\r\n\x81\x60,\"\"\r\n"));
}

void TstReportFrame::csvFileReplacesOldOne()
{
    const QString file = m_dir.filePath("replace.csv");
    ReportFrame::SaveCsvFile({QStringLiteral("a longer first version"), QStringLiteral("second line")}, file);
    // The shorter second save must leave none of the first file's bytes behind.
    ReportFrame::SaveCsvFile({QStringLiteral("x")}, file);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("x\r\n"));
}

void TstReportFrame::csvWriting_data()
{
    // when is the ChooseFile choice, choose says whether the dialog returns a file, and built says
    // whether the line builder should run.
    QTest::addColumn<int>("when");
    QTest::addColumn<bool>("choose");
    QTest::addColumn<bool>("built");

    QTest::newRow("chosen after building") << int(ReportFrame::ChooseFile::AfterLines) << true << true;
    QTest::newRow("cancelled after building") << int(ReportFrame::ChooseFile::AfterLines) << false << true;
    QTest::newRow("chosen before building") << int(ReportFrame::ChooseFile::BeforeLines) << true << true;
    // Cancelling a dialog shown before building means the lines are never built.
    QTest::newRow("cancelled before building") << int(ReportFrame::ChooseFile::BeforeLines) << false << false;
}

void TstReportFrame::csvWriting()
{
    QFETCH(int, when);
    QFETCH(bool, choose);
    QFETCH(bool, built);
    const bool expectBuilt = built;
    const QString file = m_dir.filePath(QStringLiteral("out%1%2.csv").arg(when).arg(choose));
    Dialogs::Script script;
    TFileDialog::Script files;
    // An empty answer stands for cancelling the file dialog.
    files.answer(choose ? file : QString());
    TFileDialog svdCsv;
    svdCsv.FileName = QStringLiteral("一覧CSV.csv");
    svdCsv.Filter = QStringLiteral("一覧CSV (*.csv)|*.csv");
    built = false;
    bool busyWhileBuilding = false;
    const bool written = ReportFrame::WriteCsv(nullptr, svdCsv, ReportFrame::ChooseFile(when), [&](QStringList &lines) {
        built = true;
        // The wait cursor must be set while the lines are built, and only then.
        busyWhileBuilding = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        lines << QStringLiteral("1,\"名前\"");
    });
    QCOMPARE(written, choose);
    QCOMPARE(built, expectBuilt);
    QCOMPARE(busyWhileBuilding, built);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    // Exactly one file dialog is shown in every row, with the name and filter set on svdCsv.
    QCOMPARE(files.shown().size(), 1);
    QCOMPARE(files.shown().first().fileName, QString("一覧CSV.csv"));
    QCOMPARE(files.shown().first().filter, QString("一覧CSV (*.csv)|*.csv"));
    QCOMPARE(QFile::exists(file), choose);
    if (choose) {
        // The "written" notice is shown only after the file exists.
        QCOMPARE(script.texts(), QStringList{"出力しました。"});
        QCOMPARE(script.shown().first().caption, AppTitle);
        QCOMPARE(script.shown().first().icon, Dialogs::Icon::Information);
    } else {
        // Cancelling shows no message at all.
        QVERIFY(script.shown().isEmpty());
    }
}

void TstReportFrame::csvTextFields_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");
    // CsvQuoted wraps every field in double quotes and doubles inner quotes.
    QTest::newRow("plain") << "山田 太郎"
                           << "\"山田 太郎\"";
    QTest::newRow("empty") << ""
                           << "\"\"";
    QTest::newRow("quotes doubled") << "a\"b"
                                    << "\"a\"\"b\"";
    // A field starting with =, +, -, @, a tab or a carriage return gets an apostrophe in front,
    // inside the quotes.
    QTest::newRow("formula") << "=HYPERLINK(\"http://x\")"
                             << "\"'=HYPERLINK(\"\"http://x\"\")\"";
    QTest::newRow("plus") << "+81-3"
                          << "\"'+81-3\"";
    QTest::newRow("minus, as text") << "-1"
                                    << "\"'-1\"";
    QTest::newRow("at") << "@SUM(A1)"
                        << "\"'@SUM(A1)\"";
    QTest::newRow("tab") << "\t=1"
                         << "\"'\t=1\"";
    QTest::newRow("carriage return") << "\r=1"
                                     << "\"'\r=1\"";
    // Only the first character counts, so a sign later in the text is left as it is.
    QTest::newRow("sign inside") << "a=b-c"
                                 << "\"a=b-c\"";
    QTest::newRow("full-width equals") << "＝１"
                                       << "\"＝１\"";
    // A field that already starts with an apostrophe gets no second one.
    QTest::newRow("quote first") << "'=1"
                                 << "\"'=1\"";
}

void TstReportFrame::csvTextFields()
{
    QFETCH(QString, text);
    QFETCH(QString, field);
    QCOMPARE(ReportFrame::CsvQuoted(text), field);
}

void TstReportFrame::failedCsvWriteIsNotConfirmed()
{
    Dialogs::Script script;
    TFileDialog::Script files;
    // The folder does not exist, so the file cannot be opened for writing.
    const QString file = m_dir.filePath("missing-folder/out.csv");
    files.answer(file);
    TFileDialog svdCsv;
    // Unlike RunReportAction, WriteCsv lets the failure out to its caller.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             ReportFrame::WriteCsv(nullptr, svdCsv, ReportFrame::ChooseFile::AfterLines,
                                                   [](QStringList &lines) { lines << "1"; }));
    QVERIFY(script.shown().isEmpty());
    // No confirmation is shown and no file is left behind.
    QVERIFY(!QFile::exists(file));
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void TstReportFrame::textLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    // Empty text gives no lines at all.
    QTest::newRow("empty") << QString() << QStringList{};
    QTest::newRow("one") << QStringLiteral("拘束") << QStringList{"拘束"};
    QTest::newRow("CR LF") << QStringLiteral("一\r\n二") << QStringList{"一", "二"};
    // CR LF, a lone LF and a lone CR each end a line.
    QTest::newRow("LF and CR") << QStringLiteral("一\n二\r三") << QStringList{"一", "二", "三"};
    QTest::newRow("empty line kept") << QStringLiteral("一\r\n\r\n二") << QStringList{"一", "", "二"};
    // A break at the end adds no empty line, so a lone break gives one empty line.
    QTest::newRow("break at the end") << QStringLiteral("一\r\n") << QStringList{"一"};
    QTest::newRow("only a break") << QStringLiteral("\r\n") << QStringList{""};
}

void TstReportFrame::textLines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(ReportFrame::TextLines(text), lines);
}

void TstReportFrame::nameCut_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("cut");

    // Thirty-two full-width characters make 64 bytes, exactly what NameCut keeps.
    const QString kanji32 = QString(32, QChar(u'漢'));
    QTest::newRow("short") << QStringLiteral("山田 太郎") << QStringLiteral("山田 太郎");
    QTest::newRow("32 full-width fit") << kanji32 << kanji32;
    // A 33rd full-width character would make 66 bytes and is dropped.
    QTest::newRow("33 full-width") << kanji32 + u'字' << kanji32;
    QTest::newRow("70 half-width") << QString(70, u'a') << QString(64, u'a');
    // Half-width kana count as one byte each, like ASCII.
    QTest::newRow("half-width kana are one byte") << QString(70, QChar(u'ｱ')) << QString(64, QChar(u'ｱ'));
    // A full-width character that would end at byte 65 is left out whole.
    QTest::newRow("no half character") << QString(63, u'a') + QStringLiteral("山") << QString(63, u'a');
    // 62 bytes plus one full-width character make 64, which fits; the next would end at 66.
    QTest::newRow("mixed ends on 64") << QString(62, u'a') + QStringLiteral("山田")
                                      << QString(62, u'a') + QStringLiteral("山");
}

void TstReportFrame::nameCut()
{
    QFETCH(QString, name);
    QFETCH(QString, cut);
    QCOMPARE(ReportFrame::NameCut(name), cut);
}

QTEST_MAIN(TstReportFrame)
#include "tst_reportframe.moc"
