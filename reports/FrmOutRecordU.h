#pragma once

#include "reports/FrmOutRecordBase.h"

#include <memory>

namespace Ui {
class TFrmOutRecord;
}

// The review records of a chosen period, one section per case: each case starts on a new
// page with its heading and its own page numbers, its records in time order as rows that
// grow with their texts. Opened from the print menu (no case) and from a case's review-record
// list, which presets patient and period.
class TFrmOutRecord : public TFrmOutRecordBase {
    Q_OBJECT
public:
    explicit TFrmOutRecord(QWidget *parent = nullptr);
    ~TFrmOutRecord() override;

    // One review record as the report prints it.
    using TrecData = TReviewReportRecord;

private:
    void bbtnExecClick();
    void LoadRecords(const TRecordReportFilter &filter) override;
    void PrintReport();

    std::unique_ptr<Ui::TFrmOutRecord> ui;
    QVector<QVector<TrecData>> aryData; // the records of each case of aryBase
};

// Creates the report window over owner with the case KNO (0: none), shows it modally and
// releases it.
void OpenReviewRecordReport(QWidget *owner, int KNO);
