#pragma once

#include "data/DayCaseStore.h"
#include "platform/widgets/FileDialog.h"
#include "ui/FrmOBaseU.h"

#include <QDate>
#include <QVector>
#include <memory>

namespace Ui {
class TFrmOutDayRest;
}
class QButtonGroup;
class TplPrev;
class TplSetPrinter;

// The restraint cases in force on a chosen day, with the number of review or progress records
// of that day, the day's exclusion reason and the patient's fee day; printed on A4 portrait
// or written as a CSV file. Opened from the print menu; it only reads.
class TFrmOutDayRest : public TFrmOBase {
    Q_OBJECT
public:
    explicit TFrmOutDayRest(QWidget *parent = nullptr);
    ~TFrmOutDayRest() override;

private:
    void FormShow() override;
    void bbtnPrintClick();
    void bbtnCsvClick();
    void bbtnAIUClick();

    void InitForm();
    // Fills aryData; returns its length.
    qsizetype LoadCases();
    void PrintList();
    void OutputCsv();
    void DrawHeaderBand(int y);

    std::unique_ptr<Ui::TFrmOutDayRest> ui;
    QButtonGroup *rgpRecord;
    QButtonGroup *rgpKbn;
    TplPrev *plPrev1 = nullptr;
    TplSetPrinter *plSetPrinter1 = nullptr;
    TFileDialog svdCsv;
    QDate FDTE; // the day the rows were loaded for
    QVector<TDayCase> aryData;
};

// The window while its opener shows it.
extern TFrmOutDayRest *FrmOutDayRest;

// Creates the window over owner, shows it modally and releases it.
void ShowDayCases(QWidget *owner);
