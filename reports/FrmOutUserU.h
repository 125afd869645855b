#pragma once

#include "data/MasterListStore.h"
#include "reports/FrmOutMasterList.h"

#include <QVector>
#include <memory>

namespace Ui {
class TFrmOutUser;
}

// Every current user printed as a list or written as a CSV file, with a password column on
// request. Opened from the user maintenance window.
class TFrmOutUser : public TFrmOutMasterList {
    Q_OBJECT
public:
    explicit TFrmOutUser(QWidget *parent = nullptr);
    ~TFrmOutUser() override;

    // The password column never shows a password: only hashes are stored.
    static const QString PasswordMask;

private:
    qsizetype LoadRows() override;
    void CsvLines(QStringList &lines) const override;
    void PrintPageHeader(int page) override;
    void PrintRow(qsizetype index, int onPage) override;

    std::unique_ptr<Ui::TFrmOutUser> ui;
    QVector<TUserListRow> aryPrn;
    bool FWithPassword = false; // the password column, as asked when the rows were loaded
};

// The window while its opener shows it.
extern TFrmOutUser *FrmOutUser;

// Creates the window over owner, shows it modally and releases it.
void ShowUserList(QWidget *owner);
