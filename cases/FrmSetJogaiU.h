#pragma once

#include "ui/FrmOBaseU.h"

#include <QDate>
#include <QDateTime>
#include <memory>

class QButtonGroup;
class RecordSetModel;

namespace Ui {
class TFrmSetJogai;
}

// Keeps the exclusion days of a case: the days inside the case's period on which the
// restraint did not count, each with its reason. Every user may add, change and delete
// them, whatever the state of the case.
class TFrmSetJogai : public TFrmOBase {
    Q_OBJECT
public:
    explicit TFrmSetJogai(QWidget *parent = nullptr);
    ~TFrmSetJogai() override;

    void set_KNO(int KNO) { FKNO = KNO; }
    // The day to preselect; a null date preselects today.
    void set_DTE(const QDate &DTE) { FDTE = DTE; }

protected:
private:
    void FormShow() override;
    void InitForm();
    void OpenList();
    bool CheckDate();
    bool SaveData();
    void bbtnInsertClick();
    void bbtnDeleteClick();
    void bbtnAIUClick();
    void ADOQMeiAfterScroll();
    int rgpJRIYUItemIndex() const;
    void setRgpJRIYUItemIndex(int index);

    std::unique_ptr<Ui::TFrmSetJogai> ui;
    RecordSetModel *dscMei;
    QButtonGroup *rgpJRIYU;
    int FKNO = 0;
    QDate FDTE;
    QDate STRDTE; // first day of the case
    QDate ENDDTE; // its effective end day
};

// The exclusion-day window while its opener shows it.
extern TFrmSetJogai *FrmSetJogai;

// Opens the exclusion days of case KNO over owner, with DTE (or today when null)
// preselected. The opener reads its own marks again afterwards.
void OpenSetJogai(QWidget *owner, int KNO, const QDate &DTE);
