/*
 * Lets the user add, change and delete the exclusion days of one case and lists them in a grid. On
 * show, InitForm reads the case header to set the allowed range STRDTE..ENDDTE and reads the day
 * list; choosing a row copies its day and reason into the date picker and the reason buttons.
 * Insert checks the picked day against that range, asks, saves, reads the list again and puts the
 * current row back on the saved day. When the store refuses a save, the window reads the case
 * again and restores what was typed before it judges the day.
 */
#include "cases/FrmSetJogaiU.h"
#include "ui_FrmSetJogaiU.h"

#include "cases/RecordCommon.h"
#include "components/controls/ShadoLbl.h"
#include "data/DbDate.h"
#include "data/ExclusionDayStore.h"
#include "platform/core/Clock.h"
#include "platform/core/RecordSetModel.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/ErrorGuard.h"
#include "platform/widgets/UiHelpers.h"
#include "session/CommonU.h"
#include "session/Session.h"
#include "ui/FrmDspMsgU.h"

#include <QButtonGroup>

TFrmSetJogai *FrmSetJogai = nullptr;

namespace {

// The saved day is looked up in the PKEY field in this form after the list is read again, so the
// two must match.
const QString kDayFormat = QStringLiteral("yyyyMMdd");

// Display text of the DTE column: the field as a date, with a four-digit year and two-digit month
// and day separated by slashes.
QString dayText(const DbField &value)
{
    return value.asDate().toString(QStringLiteral("yyyy/MM/dd"));
}

} // namespace

TFrmSetJogai::TFrmSetJogai(QWidget *parent)
    : TFrmOBase(parent), ui(new Ui::TFrmSetJogai), dscMei(new RecordSetModel(this)), rgpJRIYU(new QButtonGroup(this))
{
    ui->setupUi(clientArea());
    slblTitle()->setText(QStringLiteral("身体拘束除外設定"));
    for (TWakuLabel *label : {ui->lblID, ui->lblKNJNM, ui->lblSTRDTM, ui->lblENDDTM})
        StyleValueLabel(label);
    // The button ids 0 and 1 are the reason index; the stored JRIYU code is that index plus one,
    // both when reading a row and when saving.
    rgpJRIYU->addButton(ui->rbJRIYU1, 0);
    rgpJRIYU->addButton(ui->rbJRIYU2, 1);
    ui->rbJRIYU1->setChecked(true);

    ui->dbgMei->setRecordSetModel(dscMei);
    connect(dscMei, &RecordSetModel::currentRowChanged, this, &TFrmSetJogai::ADOQMeiAfterScroll);
    // A click on the row that is already current takes its values again (dbgMeiCellClick).
    connect(ui->dbgMei, &QAbstractItemView::clicked, this, &TFrmSetJogai::ADOQMeiAfterScroll);
    ui->dbgMei->setTitleSort(TDBGridEx::TitleSort::NotWhenEmpty);
    connect(ui->bbtnInsert, &QPushButton::clicked, this, &TFrmSetJogai::bbtnInsertClick);
    connect(ui->bbtnDelete, &QPushButton::clicked, this, &TFrmSetJogai::bbtnDeleteClick);
    connect(ui->bbtnAIU, &QPushButton::clicked, this, &TFrmSetJogai::bbtnAIUClick);
}

TFrmSetJogai::~TFrmSetJogai() = default;

void TFrmSetJogai::FormShow()
{
    InitForm();
}

void TFrmSetJogai::InitForm()
{
    // InitForm also runs after a refused save, so a title sort chosen earlier is dropped before
    // the list is read again.
    dscMei->clearSort();
    STRDTE = DbDate::Zero; // no case: every day up to the open end is allowed
    ENDDTE = OpenCaseEndDay;
    // A failure inside is reported by the guard; the range then stays as set above, and the list
    // is not read.
    ErrorGuard::run(this, nullptr, [this] {
        const TRecordCase recordCase =
            ShowCaseHeader(db(), FKNO, THourStyle::List, {ui->lblID, ui->lblKNJNM, ui->lblSTRDTM, ui->lblENDDTM});
        if (recordCase.found) {
            STRDTE = recordCase.STRDATE;
            ENDDTE = recordCase.endDay;
        }

        dscMei->setColumns({
            {QStringLiteral("DTE"), QStringLiteral("除外日付"), dayText},
            {QStringLiteral("RIYUNM"), QStringLiteral("除外理由")},
        });
        const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
        // Columns 0 and 1 are the day and the reason; both are left-aligned.
        for (int column = 0; column < 2; ++column)
            ui->dbgMei->setColumnAlignment(column, left, left);
        ui->dbgMei->setColumnWidth(0, 126);
        ui->dbgMei->setColumnWidth(1, 152);
        OpenList();
    });

    if (!dscMei->isEmpty())
        ui->dbgMei->setCurrentIndex(dscMei->index(dscMei->currentRow(), 0));
    // The picker is set after the row is highlighted, so the preselected day wins over the
    // highlighted row's day. A null FDTE is not valid, so today is shown.
    ui->dtpDTE->setDate(FDTE.isValid() ? FDTE : Clock::current().today());
}

void TFrmSetJogai::OpenList()
{
    CursorGuard wait;
    dscMei->setRecordSet(ExclusionDayStore::ReadList(db(), FKNO));
}

void TFrmSetJogai::ADOQMeiAfterScroll()
{
    // With an empty list or no current row, the picker and the reasons keep what the user set.
    if (dscMei->isEmpty() || dscMei->currentRow() < 0)
        return;
    ui->dtpDTE->setDate(dscMei->currentField(QStringLiteral("DTE")).asDate());
    // A stored reason of 1 or 2 selects button 0 or 1; any other value finds no button and clears
    // the choice.
    setRgpJRIYUItemIndex(dscMei->currentField(QStringLiteral("JRIYU")).asInteger() - 1);
}

int TFrmSetJogai::rgpJRIYUItemIndex() const
{
    // Gives -1 when no button is checked, which SaveData sends as reason 0.
    return rgpJRIYU->checkedId();
}

void TFrmSetJogai::setRgpJRIYUItemIndex(int index)
{
    if (QAbstractButton *button = rgpJRIYU->button(index)) {
        button->setChecked(true);
        return;
    }
    // A reason this window does not know: no item is chosen.
    rgpJRIYU->setExclusive(false);
    for (QAbstractButton *button : rgpJRIYU->buttons())
        button->setChecked(false);
    rgpJRIYU->setExclusive(true);
}

bool TFrmSetJogai::CheckDate()
{
    const QDate day = ui->dtpDTE->date();
    QString refusal;
    if (day < STRDTE)
        refusal = QStringLiteral("拘束開始日未満の日付です。");
    else if (day > ENDDTE)
        refusal = QStringLiteral("拘束終了予定日又は拘束終了日超過の日付です。");
    if (refusal.isEmpty())
        return true;
    Dialogs::warning(this, AppTitle, refusal);
    ui->dtpDTE->setFocus();
    return false;
}

void TFrmSetJogai::bbtnInsertClick()
{
    if (!CheckDate())
        return;
    if (!Dialogs::question(this, AppTitle, QStringLiteral("登録しますか？"), Dialogs::Icon::Information))
        return;
    // Read before the list is re-read: its new current row moves the date picker.
    const QString saved = ui->dtpDTE->date().toString(kDayFormat);
    // After a failure the list is not read again and the picker keeps the typed day.
    if (!SaveData())
        return;
    OpenList();
    dscMei->locate(QStringLiteral("PKEY"), saved);
}

// One statement stores the day or changes its reason, checking it against the case's
// period as it stands now: another PC may have ended the case or changed its period since
// this window read it. Then the window reads the case again and says why.
bool TFrmSetJogai::SaveData()
{
    using ExclusionDayStore::TDayRefusal;
    TDayRefusal refusal = TDayRefusal::None;
    const bool stored = ErrorGuard::run(this, &db(), [&] {
        refusal =
            ExclusionDayStore::Save(db(), FKNO, ui->dtpDTE->date(), rgpJRIYUItemIndex() + 1, session().LoginUserID);
    });
    // A failed run has already been reported, and a plain store needs nothing more; only a refusal
    // goes on.
    if (!stored || refusal == TDayRefusal::None)
        return stored;
    // The typed values are kept here because InitForm resets the picker to FDTE or today and may
    // change the reason.
    const QDate typedDay = ui->dtpDTE->date();
    const int typedReason = rgpJRIYUItemIndex();
    InitForm();
    ui->dtpDTE->setDate(typedDay);
    setRgpJRIYUItemIndex(typedReason);
    // When the new period excludes the day, CheckDate gives its own warning, so this message only
    // comes when the day passes.
    if (CheckDate()) // the period allows the day again by now
        Dialogs::warning(this, AppTitle, ErrorGuard::writeRefusalText(TWriteRefusal::ChangedElsewhere));
    return false;
}

void TFrmSetJogai::bbtnDeleteClick()
{
    if (dscMei->isEmpty() || dscMei->currentRow() < 0)
        return;
    // The highlighted row is deleted, whatever day the date picker shows.
    const QDate day = dscMei->currentField(QStringLiteral("DTE")).asDate();
    if (!Dialogs::question(this, AppTitle,
                           day.toString(QStringLiteral("yyyy/M/d")) + QStringLiteral("を拘束除外日から削除しますか？"),
                           Dialogs::Icon::Information))
        return;
    // The list is read again only when the delete ran without error; a failed delete leaves the
    // old list.
    ErrorGuard::run(this, &db(), [this, &day] {
        ExclusionDayStore::Delete(db(), FKNO, day);
        OpenList();
    });
}

void TFrmSetJogai::bbtnAIUClick()
{
    ShowAiuHelp(this);
}

// The case and the day are set before exec because FormShow reads them. The global points to the
// window only while exec runs.
void OpenSetJogai(QWidget *owner, int KNO, const QDate &DTE)
{
    FrmSetJogai = new TFrmSetJogai(owner);
    FrmSetJogai->set_KNO(KNO);
    FrmSetJogai->set_DTE(DTE);
    FrmSetJogai->exec();
    delete FrmSetJogai;
    FrmSetJogai = nullptr;
}
