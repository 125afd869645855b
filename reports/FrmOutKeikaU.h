#pragma once

#include "platform/widgets/FileDialog.h"
#include "reports/FrmOutRecordBase.h"
#include "reports/ProgressRecordPages.h"

#include <memory>

namespace Ui {
class TFrmOutKeika;
}

// The progress records of a chosen period, one section per case: each case starts on a new
// page with a heading on the patient and the planned restraint, then one block per record
// with its texts and ticked items, in the normal or the space-saving layout. Opened from the
// print menu (no case) and from a case's progress-record list, which presets patient and
// period. The three options are kept in the settings file between uses. The same records go
// out as one CSV file with a column per item of the item master.
class TFrmOutKeika : public TFrmOutRecordBase {
    Q_OBJECT
public:
    explicit TFrmOutKeika(QWidget *parent = nullptr);
    ~TFrmOutKeika() override;

    // One selected case and one of its progress records.
    using TrecBase = TRecordReportCase;
    using TrecData = TProgressReportRecord;

    void done(int result) override;

private:
    void FormClose();
    void bbtnExecClick();
    void bbtnCsvClick();

    void FormShow() override;
    QString GetItemName(int group, int item) const;
    // Items 10, 20, ... of a group up to the first one the master lacks.
    int ItemColumns(int group) const;
    // The records of each case and the item names.
    void LoadRecords(const TRecordReportFilter &filter) override;
    void PrintReport();
    void PrintReportEco();
    void PrintDocument(const ProgressPageLayout &layout);
    void OutputCsv();

    std::unique_ptr<Ui::TFrmOutKeika> ui;
    TFileDialog svdCsv;

    QVector<QVector<TrecData>> aryData; // the records of each case of aryBase
    TItemNames FItemNames;
};

// Creates the report window over owner with the case KNO (0: none), shows it modally and
// releases it.
void OpenProgressRecordReport(QWidget *owner, int KNO);
