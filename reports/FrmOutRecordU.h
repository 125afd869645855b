#pragma once

#include "DbQuery.h"
#include "FrmOBaseU.h"
#include "RecordReportSelection.h"
#include "RecordReportStore.h"

#include <QDateTime>
#include <QStringList>
#include <QVector>
#include <memory>

namespace Ui {
class TFrmOutRecord;
}
class TplPrev;
class TplSetPrinter;

// The review records of a chosen period, one section per case: each case starts on a new
// page with its heading and its own page numbers, its records in time order as rows that
// grow with their texts. Opened from the print menu (no case) and from a case's review-record
// list, which presets patient and period.
class TFrmOutRecord : public TFrmOBase {
    Q_OBJECT
public:
    explicit TFrmOutRecord(QWidget *parent = nullptr);
    ~TFrmOutRecord() override;

    int _KNO() const { return FKNO; }
    void set_KNO(int KNO) { FKNO = KNO; }

    // One review record as the report prints it.
    using TrecData = TReviewReportRecord;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void nedtIDExit();
    void sbSrcClick();
    void bbtnExecClick();

    void InitForm();
    void ShowPatientName();
    // Fills aryBase and, for each of its cases, aryData; returns the number of cases.
    qsizetype LoadCases();
    void PrintReport();
    RecordReportSelection::Controls selection() const;

    std::unique_ptr<Ui::TFrmOutRecord> ui;
    TplPrev *plPrev1 = nullptr;
    TplSetPrinter *plSetPrinter1 = nullptr;
    DbQuery ADOQ;
    DbQuery ADOQID;
    int FKNO = 0;
    bool FShown = false;

    QVector<TRecordReportCase> aryBase;
    QVector<QVector<TrecData>> aryData; // the records of each case of aryBase
};

// Creates the report window over owner with the case KNO (0: none), shows it modally and
// releases it.
void OpenReviewRecordReport(QWidget *owner, int KNO);
