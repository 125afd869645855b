#pragma once

#include "DayMarks.h"
#include "DbQuery.h"
#include "FrmOBaseU.h"
#include "RecordCommon.h"

#include <QDateTime>
#include <QVector>
#include <memory>
#include <optional>

class QCheckBox;

namespace Ui {
class TFrmInpKeika;
}

// Registers a new progress record of a case or changes one: the mental and physical
// state, the progress text, the check items of five groups with their free texts and two
// notes. A deleted record is shown but cannot be saved.
class TFrmInpKeika : public TFrmOBase {
    Q_OBJECT
public:
    explicit TFrmInpKeika(QWidget *parent = nullptr);
    ~TFrmInpKeika() override;

    int _KNO() const { return FKNO; }
    void set_KNO(int KNO) { FKNO = KNO; }
    // 0 for a new record; after a new record is saved, its number.
    int _RNO() const { return FRNO; }
    void set_RNO(int RNO) { FRNO = RNO; }

protected:
    void showEvent(QShowEvent *event) override;
    void bbtnCloseClick() override;

private:
    // The values of the entry window as they stood after loading, in the order in which
    // closing compares them.
    struct TrecBack {
        QDateTime DATE;
        QDateTime TIME;
        QString RECTANTO;
        QString MBTEXT;
        QString RECTEXT;
        QVector<bool> ITEMS; // the ticks of the check items, group by group in item order
        QString ITEM10TEXT;
        QString ITEM30TEXT;
        QString ITEM40TEXT;
        QString ITEM50TEXT;
        QString ETCTEXT1;
        QString ETCTEXT2;
    };

    // One check item: its column and the check box that stands for it.
    struct ItemBox {
        QString column; // "ITEMgg_nn"
        QCheckBox *box;
    };

    void FormShow();
    void InitForm();
    void SetItemCaptions();
    bool LoadSurvey(int RNO);
    void dtpDATEChange();
    void bbtnUpdateClick();
    void bbtnJogaiClick();
    void Button1Click();
    void bbtnCopyClick();
    bool CheckInput();
    std::optional<bool> IsUnchanged();
    bool SaveData();
    std::optional<TrecBack> ShownValues();
    QVector<ItemBox> ItemBoxes() const;

    std::unique_ptr<Ui::TFrmInpKeika> ui;
    DbQuery ADOQ;
    TDayMarkQueries FDayMarks; // ADOQJR and ADOQJOGAI
    int FKNO = 0;
    int FRNO = 0;
    TRecordCase FCase; // patient (FID), start day (FSTRDATE) and effective end day (FENDDATE)
    TrecBack FRECBK;
};

// The entry window while its opener shows it.
extern TFrmInpKeika *FrmInpKeika;

// Opens progress record RNO of case KNO (0: a new record) over owner. True when it was
// saved; RNO then holds its number.
bool OpenProgressRecordEntry(QWidget *owner, int KNO, int &RNO);
