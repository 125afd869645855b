#pragma once

#include "DbQuery.h"
#include "FileDialog.h"
#include "FrmOBaseU.h"
#include "RecordReportSelection.h"

#include <QDateTime>
#include <QMap>
#include <QStringList>
#include <QVector>
#include <memory>

namespace Ui {
class TFrmOutKeika;
}
class TplPrev;
class TplSetPrinter;

// The progress records of a chosen period, one section per case: each case starts on a new
// page with a heading on the patient and the planned restraint, then one block per record
// with its texts and ticked items, in the normal or the space-saving layout. Opened from the
// print menu (no case) and from a case's progress-record list, which presets patient and
// period. The three options are kept in the settings file between uses. The same records go
// out as one CSV file with a column per item of the item master.
class TFrmOutKeika : public TFrmOBase {
    Q_OBJECT
public:
    explicit TFrmOutKeika(QWidget *parent = nullptr);
    ~TFrmOutKeika() override;

    int _KNO() const { return FKNO; }
    void set_KNO(int KNO) { FKNO = KNO; }

    // One selected case.
    struct TrecBase {
        int KNO = 0;
        qint64 ID = 0;
        bool KANJA = false; // the patient has a current, not deleted row
        QString KNM;   // trimmed, at most 64 bytes in the Windows Japanese code page
        int SEX = 0;   // 0 male, otherwise female
        int AGE = 0;   // at the planned start
        QDateTime BIRTH;
        QDateTime STRDATE;
        int STRTIME = -1; // planned hours, -1 for none
        QDateTime ENDDATE; // the zero date for no planned end
        int ENDTIME = -1;
        QDateTime ENDDTM;  // the zero date while the case is open
    };

    // One progress record; ITEMn[i] is the value of column ITEMn_(i+1)0 (ticked when above 0).
    struct TrecData {
        int RNO = 0;
        QDateTime DTM;
        QString RECTANTO; // texts cut to their byte widths in the Windows Japanese code page
        QString MBTEXT;
        QString RECTEXT;
        QVector<int> ITEM10, ITEM20, ITEM30, ITEM40, ITEM50;
        QString ITEM10TEXT, ITEM20TEXT, ITEM30TEXT, ITEM40TEXT, ITEM50TEXT;
        QString ETCTEXT1, ETCTEXT2;
        int JOGAI = 0;
        int NODAY = 0;
        int JRIYU1 = 0;
        int JRIYU2 = 0;
    };

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Layout;

    void FormShow();
    void FormClose();
    void nedtIDExit();
    void sbSrcClick();
    void bbtnExecClick();
    void bbtnCsvClick();

    void InitForm();
    void ShowPatientName();
    // Reads the item master once for an action; GetItemName answers from it.
    void LoadItemNames();
    QString GetItemName(int group, int item) const;
    // Items 10, 20, ... of a group up to the first one the master lacks.
    int ItemColumns(int group) const;
    // Fills aryBase; returns the number of cases.
    qsizetype LoadCases();
    void LoadRecords(int KNO);
    void PrintReport();
    void PrintReportEco();
    void PrintDocument(const Layout &layout);
    void OutputCsv();
    RecordReportSelection::Controls selection() const;

    std::unique_ptr<Ui::TFrmOutKeika> ui;
    TplPrev *plPrev1 = nullptr;
    TplSetPrinter *plSetPrinter1 = nullptr;
    DbQuery ADOQ;
    DbQuery ADOQID;
    DbQuery ADOQR;
    TFileDialog svdCsv;
    int FKNO = 0;
    bool FShown = false;

    QVector<TrecBase> aryBase;
    QVector<TrecData> aryData;
    QMap<std::pair<int, int>, QString> FItemNames; // (group, item) -> name
};

// Creates the report window over owner with the case KNO (0: none), shows it modally and
// releases it.
void OpenProgressRecordReport(QWidget *owner, int KNO);
