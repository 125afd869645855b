#pragma once

#include "DBGridEx.h"
#include "DbQuery.h"
#include "FrmOBaseU.h"

#include <memory>

class RecordSetModel;

namespace Ui {
class TFrmSelKeika;
}

// The progress records of one case, newest first, with the day marks of each record's
// day; opens the entry window, the exclusion days and the report, and deletes records.
class TFrmSelKeika : public TFrmOBase {
    Q_OBJECT
public:
    explicit TFrmSelKeika(QWidget *parent = nullptr);
    ~TFrmSelKeika() override;

    int _KNO() const { return FKNO; }
    void set_KNO(int KNO) { FKNO = KNO; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void InitForm();
    void OpenList();
    void Requery(int RNO);
    int CurrentRNO() const;
    void OpenEntry(int RNO);
    void cbDelClick();
    void bbtnInputClick();
    void bbtnUpdateClick();
    void bbtnDeleteClick();
    void bbtnPrintClick();
    void bbtnJogaiClick();
    void dbgMeiDrawColumnCell(int row, bool selected, TDBGridEx::CellStyle &style);
    void dbgMeiTitleClick(int column);
    void pnlMainResize();

    std::unique_ptr<Ui::TFrmSelKeika> ui;
    DbQuery ADOQMei;
    DbQuery ADOQ;
    RecordSetModel *dscMei;
    int FKNO = 0;
    QString FOldField;
    bool FSortAsc = true;
};

// The list while its opener shows it.
extern TFrmSelKeika *FrmSelKeika;

// Shows the progress records of case KNO over owner.
void OpenProgressRecords(QWidget *owner, int KNO);
