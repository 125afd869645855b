#pragma once

#include "components/print/plSetPrinter.h"
#include "platform/widgets/FileDialog.h"
#include "ui/FrmOBaseDlgU.h"

#include <QDateTime>
#include <QStringList>

class QPushButton;
class TplPrev;

// What the printed lists of the patient and user masters share: the CSV, print and close
// buttons, the notice when no row matches, the question before printing, the rows laid out
// a fixed number to a page under a page header, and the preview. A list loads its rows,
// writes its CSV lines and draws its page header and rows.
class TFrmOutMasterList : public TFrmOBaseDlg {
    Q_OBJECT
protected:
    struct Document {
        QString csvName; // the CSV file's proposed name and filter, without ".csv"
        TPrinterOrientation orientation;
        QString printTitle;
        int rowsPerPage;
    };

    TFrmOutMasterList(QWidget *parent, const Document &document);
    ~TFrmOutMasterList() override;

    // Wires the form's buttons; focus takes the focus after the no-data notice.
    void setButtons(QPushButton *csv, QPushButton *print, QPushButton *close, QWidget *focus);
    TplPrev &preview() const { return *plPrev1; }
    // The server's time when printing started, printed on every page.
    const QDateTime &printedAt() const { return sdate; }

private:
    // Reads the rows of the current conditions; returns how many there are.
    virtual qsizetype LoadRows() = 0;
    virtual void CsvLines(QStringList &lines) const = 0;
    virtual void PrintPageHeader(int page) = 0;
    // Row index, the onPage-th of its page.
    virtual void PrintRow(qsizetype index, int onPage) = 0;

    // Loads the rows; false (after the notice) when there is none.
    bool LoadOrNotify(const QString &noDataMessage);
    void OutputCsv();
    void PrintList();

    Document FDocument;
    TplPrev *plPrev1 = nullptr;
    TplSetPrinter *plSetPrinter1 = nullptr;
    TFileDialog svdCsv;
    QWidget *FNoDataFocus = nullptr;
    QDateTime sdate;
    qsizetype FRows = 0; // rows of the last load
};
