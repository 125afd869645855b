#pragma once

#include "components/controls/DBGridEx.h"
#include "ui/FrmOBaseU.h"

#include <memory>

class QButtonGroup;
class RecordSetModel;

namespace Ui {
class TFrmMntUser;
}

// User maintenance: lists the current users, registers and changes users with their
// password, kana, name and rank, and deletes them. Every save retires the current row and
// adds a new one. Passwords are stored as hashes and never shown: an empty password field
// keeps the current password, a new user needs one.
class TFrmMntUser : public TFrmOBase {
    Q_OBJECT
public:
    explicit TFrmMntUser(QWidget *parent = nullptr);
    ~TFrmMntUser() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow() override;
    void edtIDExit();
    void ADOQMeiAfterScroll();
    void dbgMeiDrawColumnCell(int row, int column, bool selected, TDBGridEx::CellStyle &style);
    void pnlMainResize();
    void bbtnInsertClick();
    void bbtnDeleteClick();
    void bbtnReClick();
    void bbtnOutClick();

    void InitGrid();
    void OpenUserList();
    void MoveToUser(const QString &userID);
    bool CheckInput();
    bool IsChanged();
    bool CheckDelete();
    bool SaveUser();
    bool DeleteUser();

    std::unique_ptr<Ui::TFrmMntUser> ui;
    QButtonGroup *rgrpRank;
    // The user's current row as the checks before a save found it (0: none); an empty password
    // field keeps the user's password.
    int FCheckedRNO = 0;
    RecordSetModel *dscMei;
    bool FScrollDetached = false; // the edit fields do not follow the list
};

// The user window while its opener shows it.
extern TFrmMntUser *FrmMntUser;

// Opens the user maintenance over owner (settings menu, rank 1 or more).
void OpenMntUser(QWidget *owner);
