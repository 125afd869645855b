#pragma once

#include "cases/RecordListWindow.h"

#include <memory>

namespace Ui {
class TFrmSelRecord;
}

// The review records of one case, newest first, with the day marks of each record's day;
// opens the entry window, the exclusion days and the report, and deletes records.
class TFrmSelRecord : public TRecordListWindow {
    Q_OBJECT
public:
    explicit TFrmSelRecord(QWidget *parent = nullptr);
    ~TFrmSelRecord() override;

private:
    std::unique_ptr<Ui::TFrmSelRecord> ui;
};

// The list while its opener shows it.
extern TFrmSelRecord *FrmSelRecord;

// Shows the review records of case KNO over owner.
void OpenReviewRecords(QWidget *owner, int KNO);
