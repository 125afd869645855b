#pragma once

#include "DbQuery.h"
#include "FileDialog.h"
#include "FrmOBaseDlgU.h"

#include <QDate>
#include <QDateTime>
#include <QVector>
#include <memory>

namespace Ui {
class TFrmOutKanja;
}
class QButtonGroup;
class TplPrev;
class TplSetPrinter;

// The current patients that match a number range, kana, address, postal code and telephone,
// in one of five orders, printed on A4 landscape or written as a CSV file. Opened from the
// patient maintenance window.
class TFrmOutKanja : public TFrmOBaseDlg {
    Q_OBJECT
public:
    explicit TFrmOutKanja(QWidget *parent = nullptr);
    ~TFrmOutKanja() override;

    // One patient as the list shows it.
    struct recPrn {
        QString ID;
        QString NAME;
        QString KANA;
        QString SEXNM;
        int SEX = 0;
        QString BIRTHNM; // "1950(昭25).03.15生"; empty without a birth date
        QDate BIRTH;     // null without a birth date
        QString POSTCD;
        QString ADR1;
        QString ADR2;
        QString TEL;
        QString KEITAI;
        QString FAX;
        QString MAIL;
        QString BIKO;
    };

    // A text made one quoted CSV field: every CR LF becomes one blank and every double quote
    // is doubled.
    static QString QuoteCsvText(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void bbtnCSVClick();
    void bbtnPrintClick();
    void bbtnCloseClick();

    void InitForm();
    void LoadPatients();
    void OutputCsv();
    void PrintList();
    void PrintPageHeader(int page);
    QString ConditionLine() const;

    std::unique_ptr<Ui::TFrmOutKanja> ui;
    QButtonGroup *rdgNarabi;
    TplPrev *plPrev1 = nullptr;
    TplSetPrinter *plSetPrinter1 = nullptr;
    DbQuery ADOQ;
    TFileDialog svdCsv;
    bool FShown = false;
    QDateTime sdate;
    QVector<recPrn> aryPrn;
};

// The window while its opener shows it.
extern TFrmOutKanja *FrmOutKanja;

// Creates the window over owner, shows it modally and releases it.
void ShowPatientList(QWidget *owner);
