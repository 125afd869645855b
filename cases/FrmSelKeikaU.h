#pragma once

#include "cases/RecordListWindow.h"

#include <memory>

namespace Ui {
class TFrmSelKeika;
}

// The progress records of one case, newest first, with the day marks of each record's
// day; opens the entry window, the exclusion days and the report, and deletes records.
class TFrmSelKeika : public TRecordListWindow {
    Q_OBJECT
public:
    explicit TFrmSelKeika(QWidget *parent = nullptr);
    ~TFrmSelKeika() override;

private:
    std::unique_ptr<Ui::TFrmSelKeika> ui;
};

// The list while its opener shows it.
extern TFrmSelKeika *FrmSelKeika;

// Shows the progress records of case KNO over owner.
void OpenProgressRecords(QWidget *owner, int KNO);
