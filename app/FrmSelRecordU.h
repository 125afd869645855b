#pragma once

#include "DbQuery.h"
#include "FrmOBaseU.h"
#include "DBGridEx.h"

#include <memory>

class RecordSetModel;

namespace Ui {
class TFrmSelRecord;
}

// The review records of one case, newest first, with the day marks of each record's day;
// opens the entry window, the exclusion days and the report, and deletes records.
class TFrmSelRecord : public TFrmOBase {
    Q_OBJECT
public:
    explicit TFrmSelRecord(QWidget *parent = nullptr);
    ~TFrmSelRecord() override;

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
    void cbDelClick();
    void bbtnInputClick();
    void bbtnUpdateClick();
    void bbtnDeleteClick();
    void bbtnPrintClick();
    void bbtnJogaiClick();
    void dbgMeiDrawColumnCell(int row, bool selected, TDBGridEx::CellStyle &style);
    void dbgMeiTitleClick(int column);
    void pnlMainResize();
    void OpenEntry(int RNO);

    std::unique_ptr<Ui::TFrmSelRecord> ui;
    DbQuery ADOQMei;
    DbQuery ADOQ;
    RecordSetModel *dscMei;
    int FKNO = 0;
    QString FOldField;
    bool FSortAsc = true;
};

// The list while its opener shows it.
extern TFrmSelRecord *FrmSelRecord;

// Shows the review records of case KNO over owner.
void OpenReviewRecords(QWidget *owner, int KNO);
