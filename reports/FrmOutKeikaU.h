#pragma once

#include "DbQuery.h"
#include "FileDialog.h"
#include "FrmOBaseU.h"
#include "RecordReportSelection.h"
#include "ProgressRecordPages.h"
#include "RecordReportStore.h"

#include <QDateTime>
#include <QStringList>
#include <QVector>
#include <memory>

namespace Ui {
class TFrmOutKeika;
}
class TplPrev;
class TplSetPrinter;

// The progress records of a chosen period, one section per case: each case starts on a new
// page with a heading on the patient and the planned restraint, then one block per record
// with its texts and ticked items, in the normal or the space-saving layout. Opened from the
// print menu (no case) and from a case's progress-record list, which presets patient and
// period. The three options are kept in the settings file between uses. The same records go
// out as one CSV file with a column per item of the item master.
class TFrmOutKeika : public TFrmOBase {
    Q_OBJECT
public:
    explicit TFrmOutKeika(QWidget *parent = nullptr);
    ~TFrmOutKeika() override;

    int _KNO() const { return FKNO; }
    void set_KNO(int KNO) { FKNO = KNO; }

    // One selected case and one of its progress records.
    using TrecBase = TRecordReportCase;
    using TrecData = TProgressReportRecord;

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void FormClose();
    void nedtIDExit();
    void sbSrcClick();
    void bbtnExecClick();
    void bbtnCsvClick();

    void InitForm();
    void ShowPatientName();
    QString GetItemName(int group, int item) const;
    // Items 10, 20, ... of a group up to the first one the master lacks.
    int ItemColumns(int group) const;
    // Fills aryBase, for each of its cases aryData, and the item names; returns the number
    // of cases.
    qsizetype LoadCases();
    void PrintReport();
    void PrintReportEco();
    void PrintDocument(const ProgressPageLayout &layout);
    void OutputCsv();
    RecordReportSelection::Controls selection() const;

    std::unique_ptr<Ui::TFrmOutKeika> ui;
    TplPrev *plPrev1 = nullptr;
    TplSetPrinter *plSetPrinter1 = nullptr;
    DbQuery ADOQ;
    DbQuery ADOQID;
    TFileDialog svdCsv;
    int FKNO = 0;
    bool FShown = false;

    QVector<TrecBase> aryBase;
    QVector<QVector<TrecData>> aryData; // the records of each case of aryBase
    TItemNames FItemNames;
};

// Creates the report window over owner with the case KNO (0: none), shows it modally and
// releases it.
void OpenProgressRecordReport(QWidget *owner, int KNO);
