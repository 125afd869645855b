/*
 * Shared base for the master list windows. The constructor creates the printer settings and the
 * preview and prepares the CSV save dialog from Document; setButtons connects the derived form's
 * three buttons. Both CSV output and printing first call LoadOrNotify, which runs the derived
 * LoadRows and stops on a failed read or zero rows. CSV output then collects the derived CsvLines,
 * while printing steps through the rows, calling PrintPageHeader at each page start and PrintRow
 * for each row.
 */
#include "reports/FrmOutMasterList.h"

#include "components/print/plPrev.h"
#include "platform/core/Clock.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/ErrorGuard.h"
#include "platform/widgets/UiHelpers.h"
#include "session/CommonU.h"
#include "ui/ReportFrame.h"

#include <QPushButton>

TFrmOutMasterList::TFrmOutMasterList(QWidget *parent, const Document &document)
    : TFrmOBaseDlg(parent), FDocument(document), svdCsv(TFileDialog::Save)
{
    plSetPrinter1 = new TplSetPrinter(this);
    plSetPrinter1->setObjectName(QStringLiteral("plSetPrinter1"));
    plPrev1 = new TplPrev(this);
    plPrev1->setObjectName(QStringLiteral("plPrev1"));
    ReportFrame::InitPreview(*plPrev1);

    // For example, a csvName of "X" proposes "X.csv" with the filter "X (*.csv)|*.csv".
    svdCsv.FileName = document.csvName + QStringLiteral(".csv");
    svdCsv.Filter = document.csvName + QStringLiteral(" (*.csv)|*.csv");
    svdCsv.OverwritePrompt = true;
}

TFrmOutMasterList::~TFrmOutMasterList() = default;

void TFrmOutMasterList::setButtons(QPushButton *csv, QPushButton *print, QPushButton *close, QWidget *focus)
{
    FNoDataFocus = focus;
    connect(csv, &QPushButton::clicked, this, &TFrmOutMasterList::OutputCsv);
    connect(print, &QPushButton::clicked, this, &TFrmOutMasterList::PrintList);
    connect(close, &QPushButton::clicked, this, &TFrmOutMasterList::reject);
}

bool TFrmOutMasterList::LoadOrNotify(const QString &noDataMessage)
{
    // FRows is reset first, so a failed read leaves 0 rather than the previous count.
    FRows = 0;
    // A read the server refuses (a right the user's rank lacks) is shown and logged.
    const bool read = ErrorGuard::run(this, nullptr, [&] {
        CursorGuard busy;
        FRows = LoadRows();
    });
    if (!read)
        return false;
    if (FRows > 0)
        return true;
    Dialogs::information(this, AppTitle, noDataMessage);
    // The focus moves only after the no-data notice, not after a failed read.
    if (FNoDataFocus)
        FNoDataFocus->setFocus();
    return false;
}

void TFrmOutMasterList::OutputCsv()
{
    if (!LoadOrNotify(QStringLiteral("CSV出力対象データがありません。")))
        return;
    ReportFrame::WriteCsv(
        this, svdCsv, ReportFrame::ChooseFile::BeforeLines, [this](QStringList &lines) { CsvLines(lines); },
        QStringLiteral("正常に出力しました。"));
}

void TFrmOutMasterList::PrintList()
{
    if (!LoadOrNotify(QStringLiteral("印刷対象データがありません。")))
        return;
    if (!ReportFrame::AskToRun(this, QStringLiteral("印刷します。\r\nよろしいですか？")))
        return;
    // The time is taken once before layout, so every page header shows the same value.
    sdate = Clock::current().serverNow();
    ReportFrame::SetupPrinter(*plSetPrinter1, *plPrev1, FDocument.orientation, FDocument.printTitle);
    ReportFrame::RunDocument(*plPrev1, [&] {
        for (qsizetype i = 0; i < FRows; ++i) {
            // With 40 rows to a page, row 85 is the 5th on page 3. Row 80 has onPage 0, so a new
            // page is started and the header for page 3 is drawn.
            const int onPage = int(i % FDocument.rowsPerPage);
            if (onPage == 0) {
                // The first page needs no NewPage call.
                if (i > 0)
                    plPrev1->NewPage();
                PrintPageHeader(int(i / FDocument.rowsPerPage) + 1);
            }
            PrintRow(i, onPage);
        }
    });
}
