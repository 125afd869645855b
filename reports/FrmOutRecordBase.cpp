/*
 * Shared window for the reports of a case's dated records. The constructor creates the preview and
 * printer settings, and the derived constructor calls SetUpSelection after its form is set up,
 * which stores the control pointers and styles them. FormShow presets the patient and period from
 * case FKNO. The patient's name is refreshed when the number field is left and after a search.
 * LoadCases builds the filter from the controls, reads the cases, and then calls the derived
 * LoadRecords.
 */
#include "reports/FrmOutRecordBase.h"

#include "components/controls/NumberEdit.h"
#include "components/controls/ShadoLbl.h"
#include "components/print/plPrev.h"
#include "components/print/plSetPrinter.h"
#include "platform/core/Clock.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/ErrorGuard.h"
#include "platform/widgets/UiHelpers.h"
#include "session/CommonU.h"
#include "session/Session.h"
#include "ui/FrmSrcKanjaU.h"
#include "ui/ReportFrame.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>

TFrmOutRecordBase::TFrmOutRecordBase(QWidget *parent, TRecordTable table) : TFrmOBase(parent), FTable(table)
{
    plSetPrinter1 = new TplSetPrinter(this);
    plSetPrinter1->setObjectName(QStringLiteral("plSetPrinter1"));
    plPrev1 = new TplPrev(this);
    plPrev1->setObjectName(QStringLiteral("plPrev1"));
    ReportFrame::InitPreview(*plPrev1);
}

void TFrmOutRecordBase::SetUpSelection(const Controls &controls, QAbstractButton *sbSrc,
                                       std::initializer_list<TShadowLabel *> cells)
{
    FControls = controls;
    for (TShadowLabel *cell : cells) {
        StyleTitleBand(cell);
        QFont font = cell->font();
        font.setPixelSize(12);
        cell->setFont(font);
    }
    TNumberEdit *id = controls.nedtID;
    // Up to 9 digits, from 0 to 999999999. Zero is hidden, so an empty field stands for 0, meaning
    // all patients.
    id->setMaxIntLength(9);
    id->setLimit(true);
    id->setMin(0);
    id->setMax(999999999);
    id->setZeroVisible(false);
    for (QDateEdit *picker : {controls.dtpFr, controls.dtpTo}) {
        setInputMethodOff(picker);
        picker->setDate(Clock::current().today());
    }
    // The width is fixed at 552; the height is at least 286 but grows with the form's size hint.
    setFixedSize(552, qMax(286, sizeHint().height()));
    connect(id, &TNumberEdit::exited, this, &TFrmOutRecordBase::nedtIDExit);
    connect(sbSrc, &QAbstractButton::clicked, this, &TFrmOutRecordBase::sbSrcClick);
}

void TFrmOutRecordBase::FormShow()
{
    const Controls &c = FControls;
    // If the case read fails or finds nothing, the controls keep the values they already had.
    if (FKNO != 0) {
        RecordReportStore::TCasePeriod period;
        bool found = false;
        ErrorGuard::run(this, nullptr, [&] { found = RecordReportStore::ReadCasePeriod(db(), FKNO, period); });
        if (found) {
            c.nedtID->setAsInt64(period.ID);
            c.dtpFr->setDate(period.from);
            c.dtpTo->setDate(period.to);
        }
    } else {
        c.dtpFr->setDate(Clock::current().today());
        c.dtpTo->setDate(Clock::current().today());
        c.nedtID->setAsInteger(0);
    }
    ShowPatientName();
    c.dtpFr->setFocus();
}

void TFrmOutRecordBase::ShowPatientName()
{
    const Controls &c = FControls;
    // Patient 0 means all patients, so no database read is made.
    if (c.nedtID->asInt64() == 0) {
        c.lblKNJNM->setText(QStringLiteral("全患者対象"));
        return;
    }
    QString name;
    bool found = false;
    // A failed read clears the name without showing the unknown-number warning.
    if (!ErrorGuard::run(this, nullptr,
                         [&] { found = RecordReportStore::ReadPatientName(db(), c.nedtID->asInt64(), name); })) {
        c.lblKNJNM->setText(QString());
        return;
    }
    // An unknown number gets a warning and an empty name, but the number stays in the field and
    // still goes into the filter.
    if (!found) {
        Dialogs::warning(this, AppTitle, QStringLiteral("存在しない患者番号です。"));
        c.lblKNJNM->setText(QString());
        return;
    }
    c.lblKNJNM->setText(name);
}

void TFrmOutRecordBase::nedtIDExit()
{
    ShowPatientName();
}

void TFrmOutRecordBase::sbSrcClick()
{
    int id = 0;
    // A cancelled search leaves the number and the name unchanged.
    if (!SearchPatient(this, id))
        return;
    FControls.nedtID->setAsInteger(id);
    ShowPatientName();
}

TRecordReportFilter TFrmOutRecordBase::Filter() const
{
    const Controls &c = FControls;
    TRecordReportFilter filter;
    filter.from = c.dtpFr->date();
    filter.to = c.dtpTo->date();
    filter.endedOnly = c.cbEnd->isChecked();
    filter.periodOnly = c.cbOnlyrec->isChecked();
    // A negative number is treated as 0, meaning all patients.
    filter.patientID = std::max<qint64>(0, c.nedtID->asInt64());
    return filter;
}

qsizetype TFrmOutRecordBase::LoadCases()
{
    CursorGuard busy;
    const TRecordReportFilter filter = Filter();
    aryBase = RecordReportStore::ReadCases(db(), FTable, filter);
    // LoadRecords runs only after aryBase is filled, because the derived reads are given aryBase
    // to find each case's records.
    LoadRecords(filter);
    return aryBase.size();
}
