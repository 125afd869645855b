#pragma once

#include "components/controls/DBGridEx.h"
#include "ui/FrmOBaseU.h"

#include <memory>

class RecordSetModel;

namespace Ui {
class TFrmReUser;
}

// History of the user master: every stored row of every user, sorted by user ID.
class TFrmReUser : public TFrmOBase {
    Q_OBJECT
public:
    explicit TFrmReUser(QWidget *parent = nullptr);
    ~TFrmReUser() override;

    // The user ID put into the filter on show; empty shows every user.
    QString _USERID() const { return FstrUserID; }
    void set_USERID(const QString &userID) { FstrUserID = userID; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow() override;
    void bbtnFilterClick();
    void ADOQMeiAfterScroll();
    void dbgMeiDrawColumnCell(int row, int column, bool selected, TDBGridEx::CellStyle &style);
    void pnlMainResize();

    void InitGrid();
    void OpenHistory();
    void ApplyFilter();

    std::unique_ptr<Ui::TFrmReUser> ui;
    RecordSetModel *dscMei;
    QString FstrUserID;
};

// The history window while its opener shows it.
extern TFrmReUser *FrmReUser;
