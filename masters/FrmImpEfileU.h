#pragma once

#include "platform/widgets/FileDialog.h"
#include "ui/FrmOBaseU.h"

#include <QStringList>
#include <functional>
#include <memory>

class DbConnection;
class TextFileReader;

namespace Ui {
class TFrmImpEfile;
}

// Imports the hospital's E-file (tab-separated detailed fee items) into the fee days of
// D_SANTEI: one row per patient and day that an inpatient fee was charged, JKBN 1 when a
// fee of that day is one whose days the restraint statistics leave out. An import first
// replaces every fee day of the month of the file's first line.
// What the import takes from an inpatient-fee line of the E-file.
struct TEfileFeeLine {
    qint64 dataId = 0; // data identification number
    int receiptCode = 0; // 0 when the field holds no number
    QString day; // "yyyymmdd" of a real calendar day
    QString ward;
};

class TFrmImpEfile : public TFrmOBase {
    Q_OBJECT
public:
    explicit TFrmImpEfile(QWidget *parent = nullptr);
    ~TFrmImpEfile() override;

    // The fields of one line: split at every TAB, no quoting; a TAB at the very end opens no
    // further field and an empty line has none.
    static void SplitTabLine(const QString &line, QStringList &fields);
    // The fee of the fields of line index (counted from 0); false for a line that is too short
    // or no inpatient-fee line. Throws std::runtime_error naming the line and the field when
    // a field the import needs cannot be read.
    static bool ReadFeeLine(const QStringList &fields, int index, TEfileFeeLine &fee);
    // Stores the fee days of every line of file in the open transaction, the month of the
    // first line replaced by deleteMonth (false: it has reported why, SilentAbort follows).
    // The data identification numbers are mapped through M_IDTOSNO when mapDataIds is set,
    // else reduced by addend. progress is told how many lines are read. Throws at the first
    // line that cannot be stored.
    static void ImportLines(DbConnection &connection, TextFileReader &file, qint64 addend, bool mapDataIds,
                            const std::function<void(int linesRead)> &progress,
                            const std::function<bool(const QString &date)> &deleteMonth);

protected:
    // Closes the window and stores the addend; Esc and the close box store nothing.
    void bbtnCloseClick() override;

private:
    void FormShow() override;
    void SpeedButton1Click();
    void bbtnUpdateClick();
    void InitQueries();
    bool CheckInput();
    bool DeleteMonth(const QString &date);
    bool ImportEfile();
    void ImportFile(const QString &path);
    bool SaveAddValue();

    std::unique_ptr<Ui::TFrmImpEfile> ui;
    QString FShownAddend; // the stored addend text as shown (no row, NULL: empty)
    int intCust = 0; // 2: data identification numbers map to patients through M_IDTOSNO
    TFileDialog opdE; // existing files only
};

// The import window while its opener shows it.
extern TFrmImpEfile *FrmImpEfile;

void ShowEfileImport(QWidget *owner);
