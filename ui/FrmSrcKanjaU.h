#pragma once

#include "ui/FirstShowDialog.h"

#include <QDate>
#include <memory>

class QKeyEvent;
class RecordSetModel;

namespace Ui {
class TFrmSrcKanja;
}

// Finds a patient of the patient master by kana, address, telephone, birth date and sex;
// on OK, _ID() is the chosen patient's number.
class TFrmSrcKanja : public TFirstShowDialog {
    Q_OBJECT
public:
    explicit TFrmSrcKanja(QWidget *parent = nullptr);
    ~TFrmSrcKanja() override;

    int _ID() const { return FintID; }
    void set_ID(int id) { FintID = id; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow() override;
    void InitGrid();
    void bbtnSrcClick();
    bool SearchPatients(); // false: the birth date entry has shown what is wrong
    void bbtnOkClick();
    bool dbgMeiKeyPress(QKeyEvent *event);
    void cbBirthClick();

    std::unique_ptr<Ui::TFrmSrcKanja> ui;
    RecordSetModel *dscMei;
    int FintID = 0;
};

// The search window while its opener shows it.
extern TFrmSrcKanja *FrmSrcKanja;

// Opens the patient search over owner; true when a patient was chosen, whose number is
// then in id.
bool SearchPatient(QWidget *owner, int &id);
