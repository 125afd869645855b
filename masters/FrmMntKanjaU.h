#pragma once

#include "ui/FrmOBaseU.h"

#include <memory>

class QButtonGroup;
class QInputMethodEvent;

namespace Ui {
class TFrmMntKanja;
}

// Patient maintenance: registers, changes and deletes one patient number at a time. A
// patient never changes in place: every save retires the current row and adds a new one.
class TFrmMntKanja : public TFrmOBase {
    Q_OBJECT
public:
    explicit TFrmMntKanja(QWidget *parent = nullptr);
    ~TFrmMntKanja() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow() override;
    void nedtIDExit();
    void pdeBirthExit();
    void edtNameChange();
    void sbSrcClick();
    void bbtnInsertClick();
    void bbtnDeleteClick();
    void bbtnReClick();
    void bbtnOutClick();

    bool PatientNumber(int &id);
    void ShowPatient(int id);
    void LoadPatient(int id);
    void ShowBirthInfo();
    void NameEditInputMethod(const QInputMethodEvent *event);
    bool CheckInput();
    bool IsChanged();
    bool UpdatePatient();
    bool CheckDelete();
    bool DeletePatient(int id);

    std::unique_ptr<Ui::TFrmMntKanja> ui;
    QButtonGroup *rgSex;
    int FShownRNO = 0; // the current version shown, 0 for a new patient
    QString FstrReading; // kana reading of the composition under way in the name field
};

// The maintenance window while its opener shows it.
extern TFrmMntKanja *FrmMntKanja;

// Opens the patient maintenance over owner (settings menu).
void OpenMntKanja(QWidget *owner);
