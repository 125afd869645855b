#include "cases/RecordEntryWindow.h"

#include "components/controls/plDateEdit.h"
#include "platform/core/Clock.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/ErrorGuard.h"
#include "session/CommonU.h"
#include "session/Session.h"
#include "ui/WindowOpeners.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

const QColor kDayMarkColour(0xA6, 0xCA, 0xF0); // sky blue

} // namespace

TRecordEntryWindow::TRecordEntryWindow(QWidget *parent, TRecordTable table, TCloseCompare compare)
    : TFrmOBase(parent), FTable(table), FCompare(compare), FDayMarks(db())
{ }

void TRecordEntryWindow::SetupEntry(const EntryControls &controls)
{
    c = controls;
    // The marks of an exclusion day and of a fee day, in the same colour on both forms.
    PaintEntryLabel(c.lblJOGAI, kDayMarkColour, Qt::black);
    PaintEntryLabel(c.lblJRIYU2, kDayMarkColour, Qt::black);
    c.lblJOGAI->hide();
    c.lblJRIYU2->hide();
    c.dtpTIME->setEditStyle(TplDateEdit::desHourMinute);
    c.dtpTIME->setCanEmpty(true);
    c.dtpTIME->setEnterNext(true);

    connect(c.dtpDATE, &QDateEdit::dateChanged, this, &TRecordEntryWindow::dtpDATEChange);
    connect(c.bbtnUpdate, &QPushButton::clicked, this, &TRecordEntryWindow::bbtnUpdateClick);
    connect(c.bbtnJogai, &QPushButton::clicked, this, &TRecordEntryWindow::bbtnJogaiClick);
    connect(c.Button1, &QPushButton::clicked, this, &TRecordEntryWindow::Button1Click);
}

void TRecordEntryWindow::FormShow()
{
    InitForm();
}

void TRecordEntryWindow::InitForm()
{
    // The window is painted before the queries run.
    QCoreApplication::processEvents();
    ErrorGuard::run(this, &db(), [this] {
        PrepareForm();
        FCase = ShowCaseHeader(db(), FKNO, THourStyle::Entry, c.header);
        if (FRNO != 0) {
            const RecordSet record = RecordStore::ReadRecord(db(), FTable, FKNO, FRNO);
            if (record.rowCount() > 0) {
                const bool deleted = record.field(0, QStringLiteral("DELKBN")).asInteger() != 0;
                c.lblUPD->setText(deleted ? QStringLiteral("削除済") : QStringLiteral("修　正"));
                c.lblUPD->setVisible(true);
                c.bbtnUpdate->setEnabled(!deleted);
                ShowRecord(record);
            }
        } else {
            const QDateTime now = Clock::current().now();
            {
                const QSignalBlocker quiet(c.dtpDATE); // the marks are refreshed once below
                c.dtpDATE->setDate(now.date());
            }
            c.dtpTIME->setDateTime(QDateTime(now.date(), now.time(), Qt::UTC));
            c.lblUPD->setVisible(false);
            dtpDATEChange();
        }
        FRECBK = ShownValues().value(); // the time entry was just filled, so it is valid
    });
}

bool TRecordEntryWindow::LoadRecord(int RNO)
{
    const RecordSet record = RecordStore::ReadRecord(db(), FTable, FKNO, RNO);
    if (record.rowCount() == 0)
        return false;
    ShowRecord(record);
    return true;
}

void TRecordEntryWindow::ShowRecord(const RecordSet &record)
{
    const QDateTime DTM = record.field(0, QStringLiteral("DTM")).asDateTime();
    {
        const QSignalBlocker quiet(c.dtpDATE); // the marks are refreshed once below
        c.dtpDATE->setDate(DTM.date());
    }
    c.dtpTIME->setDateTime(DTM);
    c.edtRECTANTO->setText(record.field(0, QStringLiteral("RECTANTO")).asString());
    ShowValues(record);
    dtpDATEChange();
}

// The marks of the shown day: fee day first, then the case's exclusion reason.
void TRecordEntryWindow::dtpDATEChange()
{
    const QDate day = c.dtpDATE->date();
    const bool santeiDay = FDayMarks.IsSanteiDay(FCase.ID, day);
    ShowDayMarks(c.lblJOGAI, c.lblJRIYU2, FDayMarks.GetJogaiRiyu(FKNO, day), santeiDay);
}

// Reading the time entry validates it; nothing when the entry showed its fault.
std::optional<QVariantList> TRecordEntryWindow::ShownValues()
{
    const std::optional<QDateTime> time = c.dtpTIME->dateTime();
    if (!time)
        return std::nullopt;
    return QVariantList{c.dtpDATE->date(), *time, c.edtRECTANTO->text()} + KindValues();
}

// Compares the shown values with the snapshot. Nothing when the time entry showed its fault.
std::optional<bool> TRecordEntryWindow::IsUnchanged()
{
    if (FCompare == TCloseCompare::StopAtFirstDifference && QVariant(c.dtpDATE->date()) != FRECBK.value(0))
        return false;
    const std::optional<QVariantList> shown = ShownValues();
    if (!shown)
        return std::nullopt;
    return *shown == FRECBK;
}

bool TRecordEntryWindow::CheckInput()
{
    return ConfirmRecordDate(this, c.dtpDATE->date(), FCase) && CheckMore();
}

void TRecordEntryWindow::bbtnUpdateClick()
{
    // A check may read the case's other records; a failed read is reported here and what
    // was typed stays.
    if (!ErrorGuard::passes(this, &db(), [this] { return CheckInput(); }))
        return;
    if (!Dialogs::question(this, AppTitle, QStringLiteral("登録します。よろしいですか？"), Dialogs::Icon::Information))
        return;
    if (SaveRecord(this, FTable, FKNO, FRNO, c.dtpDATE->date(), c.dtpTIME, Fields()))
        accept();
}

// The exclusion days of the case, with the shown day preselected; the marks follow.
void TRecordEntryWindow::bbtnJogaiClick()
{
    const auto &open = WindowOpeners().ExclusionDays;
    if (!open)
        return;
    open(this, FKNO, c.dtpDATE->date());
    dtpDATEChange();
}

void TRecordEntryWindow::Button1Click()
{
    c.edtRECTANTO->setText(session().LoginUserName);
}

void TRecordEntryWindow::bbtnCloseClick()
{
    if (c.bbtnUpdate->isEnabled()) {
        const std::optional<bool> unchanged = IsUnchanged();
        if (!unchanged)
            return; // the time entry has shown what is wrong and holds the focus
        if (!*unchanged && !ConfirmCloseUnsaved(this))
            return;
    }
    TFrmOBase::bbtnCloseClick();
}

void PaintEntryLabel(QLabel *label, const QColor &background, const QColor &text)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, background);
    pal.setColor(QPalette::WindowText, text);
    label->setPalette(pal);
}
