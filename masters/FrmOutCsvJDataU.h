#pragma once

#include "platform/widgets/FileDialog.h"
#include "ui/FrmOBaseU.h"

#include <QDate>
#include <QVector>
#include <memory>

namespace Ui {
class TFrmOutCsvJData;
}

// One fee day of the period with what the restraint records say about it.
struct TrecData {
    QDate DTE;
    qint64 ID = 0;
    QString KNJNM; // patient name, at most 64 bytes in CP932; empty without a current patient row
    bool SANTEI = false; // an ordinary fee day (JKBN 0)
    bool JOGAI = false; // an excluded fee day, or a day with an exclusion reason
    bool REST = false; // a restraint case of the patient was in force on the day
    int JRIYU = 0; // exclusion reason of the day: 0 none, 1 no restraint that day, 2 ア/イ/ウ
    QString BYOCD; // ward code of the fee day, at most 10 bytes
};

// The restraint ratio in percent with one decimal: restDays / feeDays x 100, rounded half
// up; "0.0" without restraint days.
QString RestraintRatioText(qint64 restDays, qint64 feeDays);
// A count with thousands grouped ("1,234").
QString DayCountText(qint64 days);
// The proposed period: the three whole months before the month of today.
void DefaultPeriod(const QDate &today, QDate &from, QDate &to);
// One line of the restraint CSV.
QString RestraintCsvLine(const TrecData &rec);
extern const QString RestraintCsvHeader;

// Looks at every fee day of a period (optionally of one ward), decides whether a restraint
// case covered it and whether the day is excluded, shows the restraint days, the fee days
// and the restraint ratio, and writes one CSV line per fee day.
class TFrmOutCsvJData : public TFrmOBase {
    Q_OBJECT
public:
    explicit TFrmOutCsvJData(QWidget *parent = nullptr);
    ~TFrmOutCsvJData() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow() override;
    void InitQueries();
    void edtBYOCDExit();
    void bbtnExecClick();
    void ExtractData();
    void WriteCsv();
    void ShowProgress(int done);

    std::unique_ptr<Ui::TFrmOutCsvJData> ui;
    TFileDialog svdCsv;
    bool ByoFlg = false; // the ward master of the nursing-need system is in the schema
    QVector<TrecData> aryData;
};

// The export window while its opener shows it.
extern TFrmOutCsvJData *FrmOutCsvJData;

void ShowRestraintCsv(QWidget *owner);
