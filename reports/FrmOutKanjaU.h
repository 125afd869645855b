#pragma once

#include "data/MasterListStore.h"
#include "reports/FrmOutMasterList.h"

#include <QVector>
#include <memory>

namespace Ui {
class TFrmOutKanja;
}
class QButtonGroup;

// The current patients that match a number range, kana, address, postal code and telephone,
// in one of five orders, printed on A4 landscape or written as a CSV file. Opened from the
// patient maintenance window.
class TFrmOutKanja : public TFrmOutMasterList {
    Q_OBJECT
public:
    explicit TFrmOutKanja(QWidget *parent = nullptr);
    ~TFrmOutKanja() override;

    // A text made one quoted CSV field: every CR LF becomes one blank and every double quote
    // is doubled.
    static QString QuoteCsvText(const QString &text);

private:
    void FormShow() override;
    void InitForm();
    TPatientListFilter Filter() const;
    QString ConditionLine() const;

    qsizetype LoadRows() override;
    void CsvLines(QStringList &lines) const override;
    void PrintPageHeader(int page) override;
    void PrintRow(qsizetype index, int onPage) override;

    std::unique_ptr<Ui::TFrmOutKanja> ui;
    QButtonGroup *rdgNarabi;
    QVector<TKanjaVersion> aryPrn;
};

// The window while its opener shows it.
extern TFrmOutKanja *FrmOutKanja;

// Creates the window over owner, shows it modally and releases it.
void ShowPatientList(QWidget *owner);
