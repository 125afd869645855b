#pragma once

#include "data/RestraintStats.h"
#include "ui/FrmOBaseU.h"

#include <QDate>
#include <QDateTime>
#include <QVector>
#include <array>
#include <memory>

class TplPrev;
class TplSetPrinter;

namespace Ui {
class TFrmOutKKMonth;
}

// The monthly restraint calendar: one line per case in force during a month, a cell per day
// (grey while the case was in force, marked for no-restraint, ア/イ/ウ and excluded fee days)
// and the month's six sums, printed on A4 landscape.
class TFrmOutKKMonth : public TFrmOBase {
    Q_OBJECT
public:
    // One case of the calendar; index d - 1 of each array is day d of the month. Days after
    // the month's last day and days outside the case's counting range hold 0.
    struct TrecData {
        int KNO = 0;
        qint64 ID = 0;
        QString KNJNAME; // current name of the patient, at most 64 bytes in CP932
        QDate STRDATE;
        std::optional<QDate> ENDDATE; // none: no planned end
        std::optional<QDateTime> ENDDTM; // none: not ended
        std::array<int, 31> KDAY{}; // 1: in force that day
        std::array<int, 31> NODAY{}; // 1: exclusion day, no restraint
        std::array<int, 31> JRIYU1{}; // 1: exclusion day, ア/イ/ウ
        std::array<int, 31> JSANTEI{}; // JKBN of the patient's fee day (1: excluded), 0 for none
        TDayCounts SUM; // the month's counts of the case
    };

    explicit TFrmOutKKMonth(QWidget *parent = nullptr);
    ~TFrmOutKKMonth() override;

private:
    void FormShow() override;
    void InitForm();
    bool CheckInput(); // takes the month to print from the entry
    void ShiftMonth(int months);
    void btnBefClick();
    void btnNowClick();
    void btnAftClick();
    void bbtnPrintClick();
    void LoadCases();
    void PrintList();
    void DrawPages();
    void DrawHeader(int y, int &page);
    void DrawCase(int y, const TrecData &rec);

    std::unique_ptr<Ui::TFrmOutKKMonth> ui;
    TplPrev *plPrev1;
    TplSetPrinter *plSetPrinter1;
    QDate FMonthStart; // the month to print, as the checks took it
    QVector<TrecData> aryData;
};

// Opens the calendar window over owner.
void ShowMonthCalendar(QWidget *owner);
