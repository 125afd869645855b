#pragma once

#include "cases/RecordCommon.h"
#include "data/RecordStore.h"
#include "platform/core/RecordSet.h"
#include "ui/FrmOBaseU.h"

#include <QVariantList>
#include <optional>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class TplDateEdit;

// What the entry windows of the two dated-record kinds share: the case header, the record
// date and time with the day marks of the date, the state label of a stored record (a
// deleted one is shown but cannot be saved), the recorder button, the date questions and
// the confirmation before a save, the exclusion days of the case, and the snapshot of the
// shown values that guards closing with unsaved changes.
class TRecordEntryWindow : public TFrmOBase {
    Q_OBJECT
public:
    int _KNO() const { return FKNO; }
    void set_KNO(int KNO) { FKNO = KNO; }
    // 0 for a new record; after a new record was saved, its number.
    int _RNO() const { return FRNO; }
    void set_RNO(int RNO) { FRNO = RNO; }

    // The controls of the derived window's form.
    struct EntryControls {
        TCaseHeaderLabels header;
        QDateEdit *dtpDATE;
        TplDateEdit *dtpTIME;
        QLabel *lblUPD;
        QLabel *lblJOGAI;
        QLabel *lblJRIYU2;
        QLineEdit *edtRECTANTO;
        QPushButton *bbtnUpdate;
        QPushButton *bbtnJogai;
        QPushButton *Button1;
    };

    // How closing compares the shown values with the snapshot: the review record reads
    // every value (so the time entry is always validated), the progress record stops at
    // the first difference (a changed date asks without reading the time entry).
    enum class TCloseCompare { WholeSnapshot, StopAtFirstDifference };

protected:
    TRecordEntryWindow(QWidget *parent, TRecordTable table, TCloseCompare compare);
    // The controls of a form that names them as both entry forms do.
    template <class Form> static EntryControls ControlsOf(const Form &ui)
    {
        return {{ui.lblID, ui.lblKNJNM, ui.lblSTRDTM, ui.lblENDDTM},
                ui.dtpDATE,
                ui.dtpTIME,
                ui.lblUPD,
                ui.lblJOGAI,
                ui.lblJRIYU2,
                ui.edtRECTANTO,
                ui.bbtnUpdate,
                ui.bbtnJogai,
                ui.Button1};
    }
    // Called by the derived window once its form is set up.
    void SetupEntry(const EntryControls &controls);

    void FormShow() override;
    void bbtnCloseClick() override;

    // What a record kind adds. Run inside the database guard when the window is shown,
    // before the record is read.
    virtual void PrepareForm() { }
    // Shows the kind's own columns of a stored record (row 0 of record).
    virtual void ShowValues(const RecordSet &record) = 0;
    // The kind's own shown values, in a fixed order, for the snapshot.
    virtual QVariantList KindValues() const = 0;
    // The columns to store besides the date and time.
    virtual QVector<TRecordField> Fields() const = 0;
    // Questions of the kind after the date questions; false stops the save.
    virtual bool CheckMore() { return true; }

    // Shows stored record RNO of the case with the marks of its date; false, and nothing
    // changed, when there is no such record. A database error reaches the caller.
    bool LoadRecord(int RNO);
    const TRecordCase &RecordCase() const { return FCase; }
    TRecordTable Table() const { return FTable; }
    const EntryControls &Controls() const { return c; }

private:
    void InitForm();
    void ShowRecord(const RecordSet &record);
    void dtpDATEChange();
    void bbtnUpdateClick();
    void bbtnJogaiClick();
    void Button1Click();
    bool CheckInput();
    std::optional<QVariantList> ShownValues();
    std::optional<bool> IsUnchanged();

    const TRecordTable FTable;
    const TCloseCompare FCompare;
    EntryControls c{};
    TDayMarkQueries FDayMarks; // fee days and exclusion days of the shown date
    int FKNO = 0;
    int FRNO = 0;
    TRecordCase FCase; // patient, start day and effective end day of the case
    QVariantList FRECBK; // date, time, recorder and the kind's values after loading
};

// Paints a mark or state label of an entry window.
void PaintEntryLabel(QLabel *label, const QColor &background, const QColor &text);

// Shows entry window W for record RNO of case KNO (RNO 0: a new record) over owner,
// keeping it in the unit's variable while it is shown. True when it closed with OK; RNO
// then holds the saved record's number.
template <class W> bool ShowRecordEntry(W *&variable, QWidget *owner, int KNO, int &RNO)
{
    variable = new W(owner);
    variable->set_KNO(KNO);
    variable->set_RNO(RNO);
    const bool saved = variable->exec() == QDialog::Accepted;
    if (saved)
        RNO = variable->_RNO();
    delete variable;
    variable = nullptr;
    return saved;
}
