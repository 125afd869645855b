#pragma once

#include "DbQuery.h"
#include "FileDialog.h"
#include "FrmOBaseU.h"

#include <QDate>
#include <QDateTime>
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

    // One case in force on the day.
    struct TrecData {
        int KNO = 0;
        qint64 ID = 0;
        QString KNJNM;    // at most 64 bytes in CP932; empty without a current patient row
        QString KNJKANA;  // the same
        QDate STRDATE;
        QDate ENDDATE;    // 1899-12-30: no planned end
        QDateTime ENDDTM; // 1899-12-30: not ended
        int RECSU = 0;    // records of the chosen kind dated on the day
        int JOGAI = 0;    // exclusion reason of the day: 0 none, 1 no restraint, 2 ア/イ/ウ
        int SANTEI = -1;  // fee day of the patient: -1 none, 0 ordinary, 1 excluded
    };

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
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
    DbQuery ADOQ;
    TFileDialog svdCsv;
    bool FShown = false;
    QDate FDTE; // the day the rows were loaded for
    QVector<TrecData> aryData;
};

// The window while its opener shows it.
extern TFrmOutDayRest *FrmOutDayRest;

// Creates the window over owner, shows it modally and releases it.
void ShowDayCases(QWidget *owner);
