#pragma once

#include "components/print/plSetPrinter.h"

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;
class TCustomplPrev;
class TFileDialog;

// The skeleton that every printed document and report CSV of the application follows: the
// report action, the preview component's settings, the printer set-up, the document
// sequence and the CSV file conventions. Each report keeps its own rows, texts and layout.
namespace ReportFrame {

// The question every report asks before it runs.
extern const QString RunQuestion; // "実行しますか？"
// The confirmation most CSV outputs show.
extern const QString CsvDoneText; // "出力しました。"
// Bytes a name takes at most in a report's rows (32 full-width characters).
constexpr int NameBytes = 64;

// The stored settings of the preview component of every printing window: margins, buttons,
// the preview window's place and look, paper colour, clipping, offsets and zoom.
void InitPreview(TCustomplPrev &prev);

// Question (Yes and No, information icon, headed with the application title); true for Yes.
bool AskToRun(QWidget *owner, const QString &question = RunQuestion);
// The no-data notice (information icon, OK).
void ShowNoData(QWidget *owner, const QString &message);

// The report action: the question, the loader (which fills the report's arrays and returns
// the length of its main array), the no-data notice when that is 0, else the output.
// Returns true when the output ran. A failure of the loader or the output is shown and logged
// as the application's error display does it (a database failure under the standard heading,
// a file that cannot be written in its own words); the result is false then.
bool RunReportAction(QWidget *owner, const std::function<qsizetype()> &load, const QString &noDataMessage,
                     const std::function<void()> &output);

// Every document starts from the system's default printer, A4 and the document's fixed
// orientation, whatever the previous preview chose; the preview is titled with the document.
void SetupPrinter(TplSetPrinter &printer, TCustomplPrev &prev, TPrinterOrientation orientation, const QString &title);

// BeginDoc, the drawing, EndDoc and the modal preview. A drawing that fails still ends the
// document and shows the pages drawn so far; then the failure goes on to the caller.
void RunDocument(TCustomplPrev &prev, const std::function<void()> &draw);

// The largest font size from largest down to smallest, in steps of step points, at which text
// takes at most width on prev's page in the face printed; smallest (the text then clipped by
// its box) when none does. The font is left at the size returned.
double FitFontSize(TCustomplPrev &prev, const QString &text, int width, double largest, double smallest,
                   double step = 0.5);

// A text as the lines of a flowed string list: split at CR LF, LF or CR; a break at the very
// end starts no further line, and an empty text has no line.
QStringList TextLines(const QString &text);

// Text converted for a fixed-width field of a report row: the longest start of it that takes
// at most maxBytes in the Windows Japanese code page (never half a character).
QString AnsiCut(const QString &text, int maxBytes);
inline QString NameCut(const QString &name)
{
    return AnsiCut(name, NameBytes);
}

// A text field of a CSV line in double quotes with every quote inside doubled, so that a
// quote in a name or code cannot end the field early and break the line. A text that a
// spreadsheet would run as a formula (beginning with "=", "+", "-", "@", a tab or a carriage
// return) gets a leading "'", which shows it as the text it is. Every text field of every CSV
// the program writes goes through here; numbers are written as they are.
QString CsvQuoted(QString text);

// Saves the lines in the Windows Japanese code page, without a byte order mark, with CR LF
// after every line including the last; an existing file is replaced only by a complete
// new one. A failure throws with the file name and the reason.
void SaveCsvFile(const QStringList &lines, const QString &fileName);

// The CSV writing: the lines are built under the hourglass cursor, the file is chosen with
// the window's save dialog (before or after building, as the report has it), saved, and
// doneMessage confirms. Cancelling writes nothing and says nothing; returns false then.
enum class ChooseFile { BeforeLines, AfterLines };
bool WriteCsv(QWidget *owner, TFileDialog &dialog, ChooseFile when, const std::function<void(QStringList &)> &build,
              const QString &doneMessage = CsvDoneText);

} // namespace ReportFrame
