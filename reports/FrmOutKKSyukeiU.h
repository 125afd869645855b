#pragma once

#include "data/RestraintStats.h"
#include "platform/widgets/FileDialog.h"
#include "ui/FrmOBaseU.h"

#include <QDate>
#include <QDateTime>
#include <QVector>
#include <memory>

class TplPrev;
class TplSetPrinter;

namespace Ui {
class TFrmOutKKSyukei;
}

// The tally of restraint days per case over a chosen period: every case in force during the
// period with its target, no-restraint, ア/イ/ウ and excluded fee days and the restraint days
// that remain, printed on A4 landscape with a totals row or written as a CSV file.
class TFrmOutKKSyukei : public TFrmOBase {
    Q_OBJECT
public:
    // One case of the tally; the counts are those of its counting range.
    struct TrecData : TDayCounts {
        int KNO = 0;
        qint64 ID = 0;
        QString KNJNAME; // current name of the patient, at most 64 bytes in CP932
        QDate STRDATE;
        std::optional<QDate> ENDDATE; // none: no planned end
        std::optional<QDateTime> ENDDTM; // none: not ended
    };

    explicit TFrmOutKKSyukei(QWidget *parent = nullptr);
    ~TFrmOutKKSyukei() override;

private:
    void FormShow() override;
    void InitForm();
    bool CheckPeriod();
    void bbtnPrintClick();
    void bbtnCsvClick();
    void LoadCases();
    void PrintList();
    void DrawPages();
    void DrawHeader(int y, int &page);
    void OutputCsv();

    std::unique_ptr<Ui::TFrmOutKKSyukei> ui;
    TplPrev *plPrev1;
    TplSetPrinter *plSetPrinter1;
    TFileDialog svdCsv;
    QVector<TrecData> aryData;
};

// Opens the tally window over owner.
void ShowPeriodTally(QWidget *owner);
