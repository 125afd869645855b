#pragma once

#include "data/RecordReportStore.h"
#include "ui/FrmOBaseU.h"

#include <initializer_list>

class QAbstractButton;
class QCheckBox;
class QDateEdit;
class QLabel;
class TNumberEdit;
class TShadowLabel;
class TplPrev;
class TplSetPrinter;

// The window that the reports of a case's dated records share: a patient (0 for all), a
// record period, "ended cases only" and "records of the period only", preset from the case
// of the opener; the patient's name shown, a patient search, and the preview and printer
// settings the reports print with. A report loads its cases with their records first and
// then lays out its pages.
class TFrmOutRecordBase : public TFrmOBase {
    Q_OBJECT
public:
    int _KNO() const { return FKNO; }
    void set_KNO(int KNO) { FKNO = KNO; }

protected:
    // The controls of the derived window's form.
    struct Controls {
        TNumberEdit *nedtID = nullptr;
        QLabel *lblKNJNM = nullptr;
        QDateEdit *dtpFr = nullptr;
        QDateEdit *dtpTo = nullptr;
        QCheckBox *cbEnd = nullptr;
        QCheckBox *cbOnlyrec = nullptr;
    };

    TFrmOutRecordBase(QWidget *parent, TRecordTable table);

    // Called once the form is set up: number edit, date pickers and caption cells as every
    // such window shows them, and the patient field and search button wired.
    void SetUpSelection(const Controls &controls, QAbstractButton *sbSrc, std::initializer_list<TShadowLabel *> cells);

    // On the first showing: the preset from the case, the patient's name, focus on dtpFr.
    void FormShow() override;
    void ShowPatientName();

    // What the controls select.
    TRecordReportFilter Filter() const;
    // Fills aryBase and, through LoadRecords, the records of its cases; returns the number
    // of cases.
    qsizetype LoadCases();
    virtual void LoadRecords(const TRecordReportFilter &filter) = 0;

    TplPrev *plPrev1 = nullptr;
    TplSetPrinter *plSetPrinter1 = nullptr;
    QVector<TRecordReportCase> aryBase;

private:
    void nedtIDExit();
    void sbSrcClick();

    const TRecordTable FTable;
    Controls FControls;
    int FKNO = 0;
};
