#pragma once

#include "cases/DayMarks.h"
#include "cases/RecordCommon.h"
#include "components/controls/DBGridEx.h"
#include "ui/FrmOBaseU.h"
#include "ui/WindowOpeners.h"

#include <QVector>

class QCheckBox;
class QPushButton;
class RecordSetModel;

// What the list windows of the two dated-record kinds share: the records of one case,
// newest first, with the day marks of each record's day, deleted rows on request, title
// sorting of the loaded rows, logical deleting, and the buttons that open the entry
// window, the exclusion days and the report of the case.
class TRecordListWindow : public TFrmOBase {
    Q_OBJECT
public:
    int _KNO() const { return FKNO; }
    void set_KNO(int KNO) { FKNO = KNO; }

    struct ListColumn {
        const char16_t *title;
        const char16_t *field;
        Qt::Alignment alignment;
        int width; // 0: the record text, which takes what the others leave
    };
    // One kind of record list.
    struct ListKind {
        TRecordTable table;
        QString title;
        QVector<ListColumn> columns;
        // Width of the record text column on a grid of the given width.
        int (*textColumnWidth)(int gridWidth);
        // Opens record RNO (0: a new one); true on OK, RNO then holds the saved record.
        bool (*openEntry)(QWidget *owner, int KNO, int &RNO);
        // The report of a case.
        std::function<void(QWidget *owner, int KNO)> TWindowOpeners::*report;
    };
    // The controls of the derived window's form.
    struct ListControls {
        QWidget *pnlHeader;
        TCaseHeaderLabels header;
        QCheckBox *cbDel;
        TDBGridEx *dbgMei;
        QPushButton *bbtnInput;
        QPushButton *bbtnUpdate;
        QPushButton *bbtnDelete;
        QPushButton *bbtnPrint;
        QPushButton *bbtnJogai;
    };

protected:
    TRecordListWindow(QWidget *parent, const ListKind &kind);
    ~TRecordListWindow() override;
    // The controls of a form that names them as both list forms do.
    template <class Form> static ListControls ControlsOf(const Form &ui)
    {
        return {ui.pnlHeader,  {ui.lblID, ui.lblKNJNM, ui.lblSTRDTM, ui.lblENDDTM},
                ui.cbDel,      ui.dbgMei,
                ui.bbtnInput,  ui.bbtnUpdate,
                ui.bbtnDelete, ui.bbtnPrint,
                ui.bbtnJogai};
    }
    // Called by the derived window once its form is set up.
    void SetupList(const ListControls &controls);

    void FormShow() override;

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

    const ListKind &FKind;
    ListControls c{};
    RecordSetModel *dscMei;
    int FKNO = 0;
};
