#pragma once

#include "data/CaseStore.h"

#include "ui/FrmOBaseU.h"

#include <memory>

class QPushButton;

namespace Ui {
class TFrmInput;
}

// Registers a restraint case or changes one: the patient, the explanation, the reasons,
// method and time band, the planned start and end, who explained and who was present.
// Before a save it runs its checks, among them that the patient has no other open case and
// that the new start does not fall into the period of another case of the patient. An
// ended, explained or deleted case is shown but cannot be changed.
class TFrmInput : public TFrmOBase {
    Q_OBJECT
public:
    explicit TFrmInput(QWidget *parent = nullptr);
    ~TFrmInput() override;

    // 0 registers a new case; after a successful save of a new case, its number.
    int _KNO() const { return FKNO; }
    void set_KNO(int KNO) { FKNO = KNO; }

private:
    void FormShow() override;
    void InitForm();
    void LoadCase();
    bool GetKanjaInfo();
    void ShowKanjaInfo();
    bool CheckInput();
    bool SaveData();
    TCaseEntry Entry() const; // the case as the form shows it
    void bbtnUpdateClick();
    void sbSrcClick();
    void btnHojo1Click();
    void btnHojo2Click();
    void dtpENDDATEChange();

    // The hour typed into an hour edit: -1 when it is empty, -2 when it is no hour number.
    static int HourOf(const QString &text);
    qint64 PatientID() const;

    std::unique_ptr<Ui::TFrmInput> ui;
    QPushButton *bbtnUpdate;
    int FKNO = 0;
};

// The case entry while its opener shows it.
extern TFrmInput *FrmInput;

// Opens the case entry over owner for case KNO (0: a new case). True on OK; KNO then holds
// the saved case's number.
bool OpenCaseEntry(QWidget *owner, int &KNO);
