#pragma once

#include "DbQuery.h"
#include "FileDialog.h"
#include "FrmOBaseDlgU.h"

#include <QDateTime>
#include <QVector>
#include <memory>

namespace Ui {
class TFrmOutUser;
}
class TplPrev;
class TplSetPrinter;

// Every current user printed as a list or written as a CSV file, with a password column on
// request. Opened from the user maintenance window.
class TFrmOutUser : public TFrmOBaseDlg {
    Q_OBJECT
public:
    explicit TFrmOutUser(QWidget *parent = nullptr);
    ~TFrmOutUser() override;

    // One user as the list shows it.
    struct recPrn {
        QString USERID;
        QString USERNM;
        QString USERKANA;
        QString RANKNM;
        QString PASSW; // the mask while the password column is asked for, else empty
    };

    // The password column never shows a password: only hashes are stored.
    static const QString PasswordMask;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void bbtnCSVClick();
    void bbtnPrintClick();
    void bbtnCloseClick();

    void InitForm();
    void LoadUsers();
    void OutputCsv();
    void PrintList();
    void PrintPageHeader(int page);

    std::unique_ptr<Ui::TFrmOutUser> ui;
    TplPrev *plPrev1 = nullptr;
    TplSetPrinter *plSetPrinter1 = nullptr;
    DbQuery ADOQ;
    TFileDialog svdCsv;
    bool FShown = false;
    QDateTime sdate;
    QVector<recPrn> aryPrn;
};

// The window while its opener shows it.
extern TFrmOutUser *FrmOutUser;

// Creates the window over owner, shows it modally and releases it.
void ShowUserList(QWidget *owner);
