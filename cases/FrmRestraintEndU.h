#pragma once

#include "ui/FrmOBaseU.h"

#include <QDateTime>
#include <memory>

class QPushButton;

namespace Ui {
class TFrmRestraintEnd;
}

// Records the actual end date-time of a case that is neither deleted nor ended. On OK the
// case is ended and its exclusion days after the end day are gone.
class TFrmRestraintEnd : public TFrmOBase {
    Q_OBJECT
public:
    // The window's result when the case could not be read.
    static constexpr int AbortResult = 3;

    explicit TFrmRestraintEnd(QWidget *parent = nullptr);
    ~TFrmRestraintEnd() override;

    void set_KNO(int KNO) { FKNO = KNO; }

protected:
    void FormShow() override;

private:
    void InitForm();
    void bbtnUpdateClick();
    bool SaveEnd(const QDateTime &ENDDTM);

    std::unique_ptr<Ui::TFrmRestraintEnd> ui;
    QPushButton *bbtnUpdate;
    int FKNO = 0;
    QDateTime FSTRDTM; // planned start, wall clock
    QDateTime FENDDTM; // planned end date, or 2100/01/01 when none is planned
};

// The end window while its opener shows it.
extern TFrmRestraintEnd *FrmRestraintEnd;

// Opens the end window for case KNO over owner; true when the case was ended.
bool OpenRestraintEnd(QWidget *owner, int KNO);
