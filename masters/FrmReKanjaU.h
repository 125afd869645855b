#pragma once

#include "components/controls/DBGridEx.h"
#include "ui/FrmOBaseU.h"

#include <memory>

class RecordSetModel;

namespace Ui {
class TFrmReKanja;
}

// History of the patient master: every stored row, current, superseded and deleted, with
// the details of the selected row.
class TFrmReKanja : public TFrmOBase {
    Q_OBJECT
public:
    explicit TFrmReKanja(QWidget *parent = nullptr);
    ~TFrmReKanja() override;

    // The patient number put into the filter on show; 0 shows every patient.
    int _ID() const { return FintID; }
    void set_ID(int id) { FintID = id; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow() override;
    void bbtnFilterClick();
    void dbgMeiDrawColumnCell(int row, int column, bool selected, TDBGridEx::CellStyle &style);
    void ADOQMeiAfterScroll();
    void pnlMainResize();

    void InitGrid();
    void OpenHistory();
    void ApplyFilter();

    std::unique_ptr<Ui::TFrmReKanja> ui;
    RecordSetModel *dscMei;
    int FintID = 0;
};

// The history window while its opener shows it.
extern TFrmReKanja *FrmReKanja;
