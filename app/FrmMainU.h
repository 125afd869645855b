#pragma once

#include "components/controls/DBGridEx.h"
#include "data/CaseStore.h"
#include "ui/FrmOBaseU.h"

#include <memory>

namespace Ui {
class TFrmMain;
}
class QMenu;
class RecordSetModel;

// The main window: the list of restraint cases with its filters, and the hub from which
// every other window opens. The program start (Start) logs the user in before the window
// is shown, then sets up the filters and loads the list; closing it stores the filter boxes
// and ends the program.
class TFrmMain : public TFrmOBase {
    Q_OBJECT
public:
    explicit TFrmMain(QWidget *parent = nullptr);
    ~TFrmMain() override;

    // Brings the window to the front (a second start of the program asks for this).
    void bringToFront();

    // The program's start: the login before the window is drawn, so that nothing of the
    // list shows before a user logged in; then the window, maximized, and the rest of
    // InitMain. Without a login the program ends and the window was never shown.
    void Start();
    // The start, run once on the first showing: login, user labels, filters, the test
    // for the admissions table, the grid and the first loading of the list.
    void InitMain();
    // Builds the list statement from the filters and loads it. A failure reaches the
    // caller after the cursor is restored.
    void RefreshList();
    // Sets PRNKBN (explained mark) of one case.
    void SetPrnKbn(int KNO, int Value);

protected:
    void FormShow() override;
    void closeEvent(QCloseEvent *event) override;
    // The grid's column titles, field names and alignments (start step 4).
    virtual void SetupGrid();

private:
    void ShowUser();
    void TestNtData();
    // Runs the list's statement again and makes the case KNO current when it is shown.
    void Requery(int KNO);
    // Requery inside the error guard, for handlers after another window has closed.
    void RequeryGuarded(int KNO);
    // Runs a change of case KNO and reads the list again inside one guard, so that a
    // failure (a lost connection, say) is reported once. A refused change is read again
    // with KNO selected (another PC changed the case); a stored one selects reselect.
    void ChangeCase(int KNO, int reselect, const std::function<void()> &change);
    void ShowCount();

    // The list's current row.
    bool HasRow() const;
    int RowKNO() const;
    bool RowDeleted() const;
    bool RowEnded() const;
    bool RowExplained() const;

    void dbgMeiDrawColumnCell(int row, int column, bool selected, TDBGridEx::CellStyle &style);
    void ADOQMeiAfterScroll();

    void bbtnInputClick();
    void bbtnUpdateClick();
    void bbtnEndClick();
    void bbtnKeikaClick();
    void bbtnRecordClick();
    void bbtnPrintClick();
    void bbtnDeleteClick();
    void bbtnMntMenuClick();
    void bbtnTokeiClick();
    void bbtnPrnMenuClick();
    void bbtnRequeryClick();
    void sbSrcClick();
    void ppmLockClick();
    void ppmUnlockClick();
    void ppmEndBackClick();
    void miLogInClick();
    void N4Click();
    void N6Click();
    void N7Click();
    void N8Click();
    bool CanRecord();

    std::unique_ptr<Ui::TFrmMain> ui;
    QMenu *PopupMenu1 = nullptr;
    RecordSetModel *dscMei = nullptr;
    // The filters of the last loading, which a re-read uses again.
    TCaseListFilter FListFilter;
    bool FListed = false;
    bool FStarted = false;
    bool FShowAfterLogin = false;
    bool FFiltersRestored = false;
};
