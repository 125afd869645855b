#pragma once

#include "DayMarks.h"
#include "DbQuery.h"
#include "FrmOBaseU.h"
#include "RecordCommon.h"

#include <QDateTime>
#include <memory>
#include <optional>

namespace Ui {
class TFrmInpRecord;
}

// The shown values of an entry window when loading ended, to tell whether anything changed.
struct TrecBack {
    QDateTime dtpDATE;
    QDateTime dtpTIME;
    QString RECTANTO;
    QString MENBER;
    QString KENTO;
};

// Registers a new review record of a case or changes one; a deleted record is shown but
// cannot be saved.
class TFrmInpRecord : public TFrmOBase {
    Q_OBJECT
public:
    explicit TFrmInpRecord(QWidget *parent = nullptr);
    ~TFrmInpRecord() override;

    int _KNO() const { return FKNO; }
    void set_KNO(int KNO) { FKNO = KNO; }
    // 0 for a new record; after a new record was saved, its number.
    int _RNO() const { return FRNO; }
    void set_RNO(int RNO) { FRNO = RNO; }

protected:
    void showEvent(QShowEvent *event) override;
    void bbtnCloseClick() override;

private:
    void InitForm();
    void dtpDATEChange();
    void bbtnUpdateClick();
    void bbtnJogaiClick();
    void Button1Click();
    bool CheckInput();
    bool SaveData();
    int GetJogaiRiyu();
    bool IsSanteiDay(qint64 ID, const QDate &day);
    std::optional<TrecBack> ShownValues();

    std::unique_ptr<Ui::TFrmInpRecord> ui;
    DbQuery ADOQ;
    TDayMarkQueries FDayMarks; // ADOQJR and ADOQJOGAI
    int FKNO = 0;
    int FRNO = 0;
    TRecordCase FCase; // FID, FSTRDATE and FENDDATE of the case
    TrecBack FRECBK;
};

// The entry window while its opener shows it.
extern TFrmInpRecord *FrmInpRecord;

// Opens the entry window for record RNO of case KNO (RNO 0: a new record); true when it
// closed with OK, and RNO then holds the saved record's number.
bool OpenReviewRecordEntry(QWidget *owner, int KNO, int &RNO);
