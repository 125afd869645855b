#pragma once

#include "cases/RecordEntryWindow.h"

#include <QVector>
#include <memory>

class QCheckBox;

namespace Ui {
class TFrmInpKeika;
}

// Registers a new progress record of a case or changes one: the mental and physical
// state, the progress text, the check items of five groups with their free texts and two
// notes. A new record may be filled from the latest one.
class TFrmInpKeika : public TRecordEntryWindow {
    Q_OBJECT
public:
    explicit TFrmInpKeika(QWidget *parent = nullptr);
    ~TFrmInpKeika() override;

protected:
    void PrepareForm() override;
    void ShowValues(const RecordSet &record) override;
    QVariantList KindValues() const override;
    QVector<TRecordField> Fields() const override;
    bool CheckMore() override;

private:
    // One check item: its column and the check box that stands for it.
    struct ItemBox {
        QString column; // "ITEMgg_nn"
        QCheckBox *box;
    };

    void SetItemCaptions();
    void bbtnCopyClick();
    QVector<ItemBox> ItemBoxes() const;
    QVector<QLineEdit *> TextEdits() const;

    std::unique_ptr<Ui::TFrmInpKeika> ui;
};

// The entry window while its opener shows it.
extern TFrmInpKeika *FrmInpKeika;

// Opens progress record RNO of case KNO (0: a new record) over owner. True when it was
// saved; RNO then holds its number.
bool OpenProgressRecordEntry(QWidget *owner, int KNO, int &RNO);
