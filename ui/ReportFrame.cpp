/*
 * Shared report steps. RunReportAction asks the question, loads, then shows the no-data notice or
 * runs the output. SetupPrinter and RunDocument prepare the preview and wrap the drawing between
 * BeginDoc and EndDoc. The CSV helpers quote fields, cut texts by code-page bytes and save the
 * file. Only SetupPrinter touches shared state, the PrinterObject singleton.
 */
#include "ui/ReportFrame.h"

#include "components/print/PageCanvas.h"
#include "components/print/PrinterObject.h"
#include "components/print/plPrev.h"
#include "platform/core/Cp932.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/ErrorGuard.h"
#include "platform/widgets/FileDialog.h"
#include "platform/widgets/UiHelpers.h"
#include "session/CommonU.h"

#include <QSaveFile>
#include <QWidget>
#include <exception>
#include <stdexcept>

namespace ReportFrame {

const QString RunQuestion = QStringLiteral("実行しますか？");
const QString CsvDoneText = QStringLiteral("出力しました。");

// Every option is set on each call, so a preview starts from the same settings whatever it was
// left with.
void InitPreview(TCustomplPrev &prev)
{
    prev.LeftMargin = 51;
    prev.TopMargin = 51;
    prev.RightMargin = 50;
    prev.BottomMargin = 50;
    prev.HeaderMargin = 0;
    prev.FooterMargin = 0;
    prev.BtnOptions = {boPrintBtn,    boFirstPageBtn, boPriorPageBtn, boNextPageBtn,  boLastPageBtn,
                       boZoomDownBtn, boZoomUpBtn,    boPageWholeBtn, boPageWidthBtn, boCloseBtn};
    prev.Cursor = Qt::WaitCursor;
    prev.FormLeft = 20;
    prev.FormTop = 20;
    prev.FormWidth = 853;
    prev.FormHeight = 682;
    prev.FormWindowState = fwMaximized;
    prev.FormBorderStyle = bsSizeable;
    prev.FormCanMove = true;
    prev.FormCanResize = true;
    prev.FormPosition = poDefault;
    prev.FormBorderIcons = biSystemMenu | biMinimize | biMaximize;
    prev.FormIconBar = true;
    prev.FormStatusBar = true;
    prev.PaperColor = Qt::white;
    prev.ViewClip = true;
    prev.PrintOffsetX = 0;
    prev.PrintOffsetY = 0;
    prev.ZoomType = ztWholePage;
    prev.setInversePrint(false);
}

bool AskToRun(QWidget *owner, const QString &question)
{
    return Dialogs::question(owner, AppTitle, question, Dialogs::Icon::Information);
}

void ShowNoData(QWidget *owner, const QString &message)
{
    Dialogs::information(owner, AppTitle, message);
}

bool RunReportAction(QWidget *owner, const std::function<qsizetype()> &load, const QString &noDataMessage,
                     const std::function<void()> &output)
{
    if (!AskToRun(owner))
        return false;
    // ran is set only after output returns, so a zero count, or a throw from load or output,
    // leaves the result false.
    bool ran = false;
    // A report only reads, so there is no transaction to roll back.
    const ErrorGuard::OwnReport asTheErrorDisplay{
        QString(), [](const std::exception &e) { return ErrorGuard::failureText(e, true); }};
    ErrorGuard::run(
        owner, nullptr,
        [&] {
            if (load() == 0) {
                ShowNoData(owner, noDataMessage);
                return;
            }
            output();
            ran = true;
        },
        asTheErrorDisplay);
    return ran;
}

void SetupPrinter(TplSetPrinter &printer, TCustomplPrev &prev, TPrinterOrientation orientation, const QString &title)
{
    PrinterObject &object = PrinterObject::instance();
    // The index is set and read back; QList::value gives an empty name for an index outside the
    // list instead of failing.
    object.setPrinterIndex(-1);
    printer.setPrinterName(object.printers().value(object.printerIndex()));
    printer.GetPrinterInfo(false);
    printer.setPaperNumber(9);
    printer.setOrientation(orientation);
    printer.CallSetting();
    prev.setplSetPrinter(&printer);
    prev.Title = title;
}

void RunDocument(TCustomplPrev &prev, const std::function<void()> &draw)
{
    // A drawing failure is held until EndDoc and the preview have run, so the document is closed
    // and its drawn pages are shown before the exception goes on.
    std::exception_ptr failure;
    {
        // The hourglass stays off the preview, where the user works.
        CursorGuard busy;
        prev.BeginDoc();
        try {
            draw();
        } catch (...) {
            failure = std::current_exception();
        }
        prev.EndDoc();
    }
    prev.ShowModal();
    if (failure)
        std::rethrow_exception(failure);
}

double FitFontSize(TCustomplPrev &prev, const QString &text, int width, double largest, double smallest, double step)
{
    // With 12, 9 and 0.5 the loop measures 12 down to 9.5; if none fits, 9 is set without being
    // measured.
    for (double size = largest; size > smallest; size -= step) {
        prev.FontSize(size);
        if (prev.Canvas()->textWidthF(text) <= width)
            return size;
    }
    prev.FontSize(smallest);
    return smallest;
}

QStringList TextLines(const QString &text)
{
    if (text.isEmpty())
        return {};
    QString unified = text;
    // CR LF must be replaced first; the other order would turn each CR LF into two breaks with an
    // empty line between them.
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QStringList lines = unified.split(u'\n');
    // A final break leaves an empty last item after the split, which is dropped: a, CR LF, b, LF
    // gives two lines.
    if (unified.endsWith(u'\n'))
        lines.removeLast();
    return lines;
}

QString AnsiCut(const QString &text, int maxBytes)
{
    return Cp932::leftBytes(text, maxBytes);
}

QString CsvQuoted(QString text)
{
    // =SUM(A1) becomes "'=SUM(A1)", and a"b becomes "a""b".
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    if (!text.isEmpty() && formulaStarts.contains(text.front()))
        text.prepend(u'\'');
    return u'"' + text.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

void SaveCsvFile(const QStringList &lines, const QString &fileName)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += Cp932::encode(line) + "\r\n";
    QSaveFile file(fileName);
    // A short write counts as a failure; QSaveFile replaces the target only on commit, so any
    // failure leaves an old file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(QStringLiteral("ファイル「%1」に書き込めませんでした。\r\n%2")
                                     .arg(fileName, file.errorString())
                                     .toStdString());
}

bool WriteCsv(QWidget *owner, TFileDialog &dialog, ChooseFile when, const std::function<void(QStringList &)> &build,
              const QString &doneMessage)
{
    // With BeforeLines a cancel stops before building; with AfterLines the built lines are dropped
    // on a cancel.
    if (when == ChooseFile::BeforeLines && !dialog.Execute(owner))
        return false;
    QStringList lines;
    {
        CursorGuard busy;
        build(lines);
    }
    if (when == ChooseFile::AfterLines && !dialog.Execute(owner))
        return false;
    {
        CursorGuard busy;
        // A save failure throws out of WriteCsv, so doneMessage is not shown.
        SaveCsvFile(lines, dialog.FileName);
    }
    Dialogs::information(owner, AppTitle, doneMessage);
    return true;
}

} // namespace ReportFrame
