#pragma once

#include "cases/RecordEntryWindow.h"

#include <memory>

namespace Ui {
class TFrmInpRecord;
}

// Registers a new review record of a case or changes one: the recorder, the participants
// and the result of the review.
class TFrmInpRecord : public TRecordEntryWindow {
    Q_OBJECT
public:
    explicit TFrmInpRecord(QWidget *parent = nullptr);
    ~TFrmInpRecord() override;

protected:
    void ShowValues(const RecordSet &record) override;
    QVariantList KindValues() const override;
    QVector<TRecordField> Fields() const override;

private:
    std::unique_ptr<Ui::TFrmInpRecord> ui;
};

// The entry window while its opener shows it.
extern TFrmInpRecord *FrmInpRecord;

// Opens the entry window for record RNO of case KNO (RNO 0: a new record); true when it
// closed with OK, and RNO then holds the saved record's number.
bool OpenReviewRecordEntry(QWidget *owner, int KNO, int &RNO);
