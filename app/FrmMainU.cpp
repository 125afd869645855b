#include "app/FrmMainU.h"
#include "ui_FrmMainU.h"

#include "app/FrmLoginU.h"
#include "app/FrmMntMenuU.h"
#include "app/FrmPrnMenuU.h"
#include "app/FrmTokeiU.h"
#include "app/FrmVerU.h"
#include "components/controls/ShadoLbl.h"
#include "data/CaseStore.h"
#include "data/NursingNeedStore.h"
#include "platform/core/AppPaths.h"
#include "platform/core/Clock.h"
#include "platform/core/DbError.h"
#include "platform/core/RecordSetModel.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/ErrorGuard.h"
#include "platform/widgets/Shell.h"
#include "platform/widgets/UiHelpers.h"
#include "session/CommonU.h"
#include "session/Session.h"
#include "ui/FrmSrcKanjaU.h"
#include "ui/RankCheck.h"
#include "ui/RefusalWords.h"
#include "ui/WindowOpeners.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QTimer>
#include <QUrl>

namespace {

const QString kEnded = QStringLiteral("ENDDTM_D");

struct ListColumn {
    const char16_t *title;
    const char16_t *field;
    Qt::Alignment alignment;
    int width;
};

// The last column (備考) takes what the others leave of the list's width.
const ListColumn kColumns[] = {
    {u"№", u"KNO", Qt::AlignRight, 60},
    {u"日付", u"DTE", Qt::AlignLeft, 120},
    {u"患者ID", u"ID", Qt::AlignRight, 100},
    {u"かな", u"KANA", Qt::AlignLeft, 140},
    {u"氏名", u"NAME", Qt::AlignLeft, 200},
    {u"予定開始日", u"STRDATE", Qt::AlignLeft, 120},
    {u"予定終了日", u"ENDDATE_D", Qt::AlignLeft, 120},
    {u"説明者", u"SNAME", Qt::AlignLeft, 140},
    {u"説明済", u"PRNKBNN", Qt::AlignHCenter, 60},
    {u"拘束終了日", u"ENDDTM_D", Qt::AlignLeft, 120},
    {u"備考", u"BIKO", Qt::AlignLeft, 0},
};

const QColor kDeletedColour(0xD4, 0xD4, 0xD4);
const QColor kEndedColour(0xBF, 0xDF, 0xFF);
const QColor kExplainedColour(0xFF, 0xFF, 0xB3);
const QColor kSelectedText(0x00, 0x00, 0xFF);

// The window's questions: Yes and No with the information icon; No stops.
bool Ask(QWidget *parent, const QString &text)
{
    return Dialogs::question(parent, AppTitle, text, Dialogs::Icon::Information);
}

} // namespace

TFrmMain::TFrmMain(QWidget *parent) : TFrmOBase(parent), ui(new Ui::TFrmMain)
{
    ui->setupUi(clientArea());
    // A main window of its own, not a dialog: it can be maximised and ends the program.
    setWindowFlags(Qt::Window);
    slblTitle()->setText(QStringLiteral("身体拘束管理一覧"));
    ui->MainMenu1->setParent(this);
    layout()->setMenuBar(ui->MainMenu1);
    addBottomButton(ui->pnlLeftButtons);
    // The right-hand group keeps to the close button at the right edge.
    auto *band = static_cast<QBoxLayout *>(pnlBottom()->layout());
    band->insertWidget(band->count() - 1, ui->pnlRightButtons);
    for (TWakuLabel *label : {ui->lblUserRank, ui->lblUserID, ui->lblUserNm, ui->lblKENSU}) {
        label->setAutoSize(false);
        label->setOutline(true);
        QPalette pal = label->palette();
        pal.setColor(QPalette::Window, Qt::white);
        label->setPalette(pal);
    }

    ui->nedtID->setMaxIntLength(9);
    ui->nedtID->setLimit(true);
    ui->nedtID->setMin(0);
    ui->nedtID->setMax(999999999);
    ui->nedtID->setZeroVisible(false);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addActions({ui->ppmLock, ui->ppmUnlock, ui->ppmEnd, ui->ppmEndBack});
    ADOQMeiAfterScroll();
    connect(ui->dbgMei, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (ui->ppmLock->isVisible() || ui->ppmUnlock->isVisible() || ui->ppmEnd->isVisible()
            || ui->ppmEndBack->isVisible())
            PopupMenu1->popup(ui->dbgMei->viewport()->mapToGlobal(pos));
    });

    ui->dbgMei->setOnDrawColumnCell([this](int row, int column, bool selected, TDBGridEx::CellStyle &style) {
        dbgMeiDrawColumnCell(row, column, selected, style);
    });
    ui->dbgMei->setTitleSort(TDBGridEx::TitleSort::NotWhenEmpty);
    connect(ui->dbgMei, &QAbstractItemView::doubleClicked, this, &TFrmMain::bbtnUpdateClick);
    ui->dbgMei->setRowIndicator(true);

    connect(ui->bbtnInput, &QPushButton::clicked, this, &TFrmMain::bbtnInputClick);
    connect(ui->bbtnUpdate, &QPushButton::clicked, this, &TFrmMain::bbtnUpdateClick);
    connect(ui->bbtnEnd, &QPushButton::clicked, this, &TFrmMain::bbtnEndClick);
    connect(ui->ppmEnd, &QAction::triggered, this, &TFrmMain::bbtnEndClick);
    connect(ui->bbtnKeika, &QPushButton::clicked, this, &TFrmMain::bbtnKeikaClick);
    connect(ui->bbtnRecord, &QPushButton::clicked, this, &TFrmMain::bbtnRecordClick);
    connect(ui->bbtnPrint, &QPushButton::clicked, this, &TFrmMain::bbtnPrintClick);
    connect(ui->bbtnDelete, &QPushButton::clicked, this, &TFrmMain::bbtnDeleteClick);
    connect(ui->bbtnMntMenu, &QPushButton::clicked, this, &TFrmMain::bbtnMntMenuClick);
    connect(ui->bbtnTokei, &QPushButton::clicked, this, &TFrmMain::bbtnTokeiClick);
    connect(ui->bbtnPrnMenu, &QPushButton::clicked, this, &TFrmMain::bbtnPrnMenuClick);
    connect(ui->bbtnRequery, &QPushButton::clicked, this, &TFrmMain::bbtnRequeryClick);
    connect(ui->sbSrc, &QPushButton::clicked, this, &TFrmMain::sbSrcClick);
    connect(ui->ppmLock, &QAction::triggered, this, &TFrmMain::ppmLockClick);
    connect(ui->ppmUnlock, &QAction::triggered, this, &TFrmMain::ppmUnlockClick);
    connect(ui->ppmEndBack, &QAction::triggered, this, &TFrmMain::ppmEndBackClick);
    connect(ui->miLogIn, &QAction::triggered, this, &TFrmMain::miLogInClick);
    connect(ui->N4, &QAction::triggered, this, &TFrmMain::N4Click);
    connect(ui->N6, &QAction::triggered, this, &TFrmMain::N6Click);
    connect(ui->N7, &QAction::triggered, this, &TFrmMain::N7Click);
    connect(ui->N8, &QAction::triggered, this, &TFrmMain::N8Click);
    addAction(ui->N4); // F1 from anywhere in the window

    // The date buttons move their picker; like every filter they count on the next loading.
    const auto shift = [](QDateEdit *picker, int days) { picker->setDate(picker->date().addDays(days)); };
    connect(ui->btnFBef, &QPushButton::clicked, this, [=, this] { shift(ui->dtpDteFr, -1); });
    connect(ui->btnFAft, &QPushButton::clicked, this, [=, this] { shift(ui->dtpDteFr, 1); });
    connect(ui->btnTBef, &QPushButton::clicked, this, [=, this] { shift(ui->dtpDteTo, -1); });
    connect(ui->btnTAft, &QPushButton::clicked, this, [=, this] { shift(ui->dtpDteTo, 1); });
    connect(ui->btnFToday, &QPushButton::clicked, this, [this] { ui->dtpDteFr->setDate(Clock::current().today()); });
    connect(ui->btnTToday, &QPushButton::clicked, this, [this] { ui->dtpDteTo->setDate(Clock::current().today()); });
}

TFrmMain::~TFrmMain() = default;

void TFrmMain::bringToFront()
{
    if (isMinimized())
        showMaximized();
    raise();
    activateWindow();
}

void TFrmMain::FormShow()
{
    // The start goes on once the window is on screen.
    QTimer::singleShot(0, this, &TFrmMain::InitMain);
}

void TFrmMain::Start()
{
    // The login windows close while no other window is on screen: that must not end the
    // program as the closing of its last window would.
    const bool quitOnClose = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    FShowAfterLogin = true;
    InitMain();
    QGuiApplication::setQuitOnLastWindowClosed(quitOnClose);
    if (!isVisible())
        QCoreApplication::quit();
}

void TFrmMain::InitMain()
{
    if (FStarted)
        return;
    FStarted = true;
    if (!ShowLogin()) {
        close();
        return;
    }
    if (FShowAfterLogin)
        showMaximized();
    ShowUser();

    int endDisp = 0, delDisp = 0;
    ReadIniInteger(QStringLiteral("KOVO"), QStringLiteral("ENDDISP"), endDisp);
    ReadIniInteger(QStringLiteral("KOVO"), QStringLiteral("DELDISP"), delDisp);
    ui->cbEnd->setChecked(endDisp == 1);
    ui->cbDel->setChecked(delDisp == 1);
    FFiltersRestored = true;
    QCoreApplication::processEvents();

    // Whatever fails from here on is reported by the step it failed in; the window stays
    // open with what was set up so far.
    QString step;
    try {
        step = QStringLiteral("Step-3 Error");
        TestNtData();
        step = QStringLiteral("Step-4 Error");
        SetupGrid();
        step = QStringLiteral("Step-5 Error");
        RefreshList();
        if (!dscMei->isEmpty())
            ui->dbgMei->setCurrentIndex(dscMei->index(dscMei->currentRow(), 0));
    } catch (const std::exception &e) {
        // The user reads the step; the log keeps what failed there.
        ErrorGuard::report(this, ErrorGuard::currentOperation(this), step,
                           (ErrorGuard::failureText(e, true) + u' ' + ErrorGuard::logDetail(e)).trimmed());
    } catch (...) {
        ErrorGuard::report(this, ErrorGuard::currentOperation(this), step);
    }
}

void TFrmMain::ShowUser()
{
    ui->lblUserID->setText(session().LoginUserID);
    ui->lblUserNm->setText(QStringLiteral(" ") + session().LoginUserName);
    static const QStringList ranks{QStringLiteral("一般"), QStringLiteral("更新者"), QStringLiteral("管理者")};
    const auto rank = static_cast<qsizetype>(session().LoginUserRank);
    if (rank >= 0 && rank < ranks.size())
        ui->lblUserRank->setText(ranks.at(rank));
}

void TFrmMain::TestNtData()
{
    session().NtDataExists = NursingNeedStore::AdmissionsTableExists(db());
}

void TFrmMain::SetupGrid()
{
    dscMei = new RecordSetModel(this);
    QVector<RecordSetModel::Column> columns;
    for (const ListColumn &c : kColumns)
        columns.push_back({QString::fromUtf16(c.field), QString::fromUtf16(c.title)});
    dscMei->setColumns(columns);
    ui->dbgMei->setRecordSetModel(dscMei);
    for (int i = 0; i < int(std::size(kColumns)); ++i)
        ui->dbgMei->setColumnAlignment(i, kColumns[i].alignment, Qt::AlignHCenter);
    connect(dscMei, &RecordSetModel::currentRowChanged, this, &TFrmMain::ADOQMeiAfterScroll);
    // What the cells' area leaves beside the other columns goes to the last one, so that a
    // wide enough list needs no horizontal scroll bar.
    QVector<int> widths;
    for (const ListColumn &c : kColumns)
        widths.append(c.width);
    ui->dbgMei->setColumnSizing(TDBGridEx::fillColumn(widths, [](const TDBGridEx &grid, int fixed) {
        const int rest = grid.viewport()->width() - fixed;
        return rest < 80 ? 100 : rest;
    }));
}

void TFrmMain::RefreshList()
{
    CursorGuard wait;
    FListFilter.from = ui->dtpDteFr->date();
    FListFilter.to = ui->dtpDteTo->date();
    FListFilter.openOnly = ui->cbEnd->isChecked();
    FListFilter.withDeleted = ui->cbDel->isChecked();
    FListFilter.ID = ui->nedtID->asInt64();
    FListed = true;
    dscMei->setRecordSet(CaseStore::ReadList(db(), FListFilter));
    ShowCount();
}

void TFrmMain::ShowCount()
{
    const int rows = dscMei->recordSet().rowCount();
    ui->lblKENSU->setText(rows > 0 ? QString::number(rows) : QString());
}

void TFrmMain::Requery(int KNO)
{
    if (!FListed)
        return;
    CursorGuard wait;
    dscMei->setRecordSet(CaseStore::ReadList(db(), FListFilter));
    ShowCount();
    if (KNO > 0)
        dscMei->locate(QStringLiteral("KNO"), KNO);
}

void TFrmMain::RequeryGuarded(int KNO)
{
    ErrorGuard::run(this, &db(), [&] { Requery(KNO); });
}

void TFrmMain::ChangeCase(int KNO, int reselect, const std::function<void()> &change)
{
    ErrorGuard::run(this, &db(), [&] {
        try {
            change();
        } catch (const WriteRefused &) {
            Requery(KNO);
            throw;
        }
        Requery(reselect);
    });
}

// The mark is set only on a case that is still open and not deleted.
void TFrmMain::SetPrnKbn(int KNO, int Value)
{
    ChangeCase(KNO, KNO, [&] { CaseStore::SetExplained(db(), KNO, Value); });
}

bool TFrmMain::HasRow() const
{
    return dscMei && dscMei->currentRow() >= 0;
}

int TFrmMain::RowKNO() const
{
    return dscMei->currentField(QStringLiteral("KNO")).asInteger();
}

bool TFrmMain::RowDeleted() const
{
    return dscMei->currentField(QStringLiteral("DELKBN")).asInteger() == 1;
}

bool TFrmMain::RowEnded() const
{
    return !dscMei->currentField(kEnded).asString().isEmpty();
}

bool TFrmMain::RowExplained() const
{
    return dscMei->currentField(QStringLiteral("PRNKBN")).asInteger() != 0;
}

void TFrmMain::dbgMeiDrawColumnCell(int row, int, bool selected, TDBGridEx::CellStyle &style)
{
    if (dscMei->field(row, QStringLiteral("DELKBN")).asInteger() == 1)
        style.background = kDeletedColour;
    else if (!dscMei->field(row, kEnded).asString().isEmpty())
        style.background = kEndedColour;
    else if (dscMei->field(row, QStringLiteral("PRNKBN")).asInteger() == 1)
        style.background = kExplainedColour;
    else
        style.background = Qt::white;
    style.text = selected ? kSelectedText : QColor(Qt::black);
}

// The context menu offers what the current case allows.
void TFrmMain::ADOQMeiAfterScroll()
{
    const bool usable = HasRow() && !RowDeleted();
    const bool ended = usable && RowEnded();
    const bool open = usable && !ended;
    const bool explained = open && RowExplained();
    ui->ppmLock->setVisible(open && !explained);
    ui->ppmUnlock->setVisible(explained);
    ui->ppmEnd->setVisible(explained);
    ui->ppmEndBack->setVisible(ended);
}

void TFrmMain::bbtnInputClick()
{
    const auto &open = WindowOpeners().CaseEntry;
    if (!open)
        return;
    int KNO = 0;
    if (open(this, KNO))
        RequeryGuarded(KNO);
}

void TFrmMain::bbtnUpdateClick()
{
    if (!HasRow())
        return;
    const auto &open = WindowOpeners().CaseEntry;
    if (!open)
        return;
    int KNO = RowKNO();
    if (open(this, KNO))
        RequeryGuarded(KNO);
}

void TFrmMain::bbtnEndClick()
{
    if (!HasRow())
        return;
    if (RowDeleted()) {
        Dialogs::information(this, AppTitle, ErrorGuard::writeRefusalText(TWriteRefusal::Deleted));
        return;
    }
    if (RowEnded()) {
        Dialogs::information(this, AppTitle, ErrorGuard::writeRefusalText(TWriteRefusal::CaseEnded));
        return;
    }
    const auto &open = WindowOpeners().RestraintEnd;
    if (!open)
        return;
    // Read again also after a refusal: another PC has changed the case.
    const int KNO = RowKNO();
    open(this, KNO);
    RequeryGuarded(KNO);
}

// The checks before either record list opens; false stops.
bool TFrmMain::CanRecord()
{
    if (!HasRow())
        return false;
    if (RowDeleted()) {
        Dialogs::warning(this, AppTitle, ErrorGuard::writeRefusalText(TWriteRefusal::CaseDeletedForRecords));
        return false;
    }
    if (RowEnded() && !Ask(this, QStringLiteral("既に拘束終了していますが記録を行いますか？")))
        return false;
    return true;
}

void TFrmMain::bbtnKeikaClick()
{
    if (!CanRecord())
        return;
    if (const auto &open = WindowOpeners().ProgressRecords)
        open(this, RowKNO());
}

void TFrmMain::bbtnRecordClick()
{
    if (!CanRecord())
        return;
    if (const auto &open = WindowOpeners().ReviewRecords)
        open(this, RowKNO());
}

void TFrmMain::bbtnPrintClick()
{
    if (!HasRow())
        return;
    if (RowDeleted()) {
        Dialogs::warning(this, AppTitle, QStringLiteral("削除済情報は印刷できません。"));
        return;
    }
    // Only a case that is still open and not explained is offered the mark after printing.
    bool offerMark = false;
    if (RowEnded()) {
        if (!Ask(this, QStringLiteral("既に拘束終了していますが印刷しますか？")))
            return;
    } else if (RowExplained()) {
        if (!Ask(this, QStringLiteral("既に説明済ですが印刷しますか？")))
            return;
    } else {
        offerMark = true;
    }
    const auto &print = WindowOpeners().ExplanationDocument;
    if (!print)
        return;
    const int KNO = RowKNO();
    print(this, KNO);
    if (!offerMark
        || !Ask(this,
                QStringLiteral("説明済にしてよろしいですか？\r\n説明済みにするとロックされ修正できなくなります。")))
        return;
    SetPrnKbn(KNO, 1);
}

void TFrmMain::ppmLockClick()
{
    if (!HasRow())
        return;
    const int KNO = RowKNO();
    SetPrnKbn(KNO, 1);
}

void TFrmMain::ppmUnlockClick()
{
    if (!HasRow() || !CheckRank(this, TUserRank::Updater, RankUpdaterRefusal))
        return;
    const int KNO = RowKNO();
    SetPrnKbn(KNO, 0);
}

void TFrmMain::ppmEndBackClick()
{
    if (!HasRow() || !CheckRank(this, TUserRank::Updater, RankUpdaterRefusal))
        return;
    const int KNO = RowKNO();
    // An ended case opens again only while the patient has no other open case.
    ChangeCase(KNO, KNO, [this, KNO] {
        if (const TCaseConflict conflict = CaseStore::CancelEnd(db(), KNO))
            throw WriteRefused(CaseConflictText(conflict));
    });
}

void TFrmMain::bbtnDeleteClick()
{
    if (!HasRow())
        return;
    if (RowDeleted()) {
        Dialogs::warning(this, AppTitle, QStringLiteral("既に削除されています。"));
        return;
    }
    if (!CheckRank(this, TUserRank::Updater, RankUpdaterRefusal))
        return;
    if (!Ask(this, QStringLiteral("削除されたデータは元に戻せません。\r\n削除してよろしいですか？")))
        return;
    const int KNO = RowKNO();
    ChangeCase(KNO, ui->cbDel->isChecked() ? KNO : 0, [this, KNO] { CaseStore::Delete(db(), KNO); });
}

void TFrmMain::bbtnMntMenuClick()
{
    TFrmMntMenu frm(this);
    frm.exec();
}

void TFrmMain::bbtnTokeiClick()
{
    TFrmTokei frm(this);
    frm.exec();
}

void TFrmMain::bbtnPrnMenuClick()
{
    TFrmPrnMenu frm(this);
    frm.exec();
}

void TFrmMain::sbSrcClick()
{
    int id = 0;
    if (SearchPatient(this, id))
        ui->nedtID->setAsInteger(id);
}

void TFrmMain::bbtnRequeryClick()
{
    ErrorGuard::run(this, &db(), [this] { RefreshList(); });
}

void TFrmMain::miLogInClick()
{
    if (ShowLogin())
        ShowUser();
}

// Help is the file beside the program or in the installed data folder, shown by the
// desktop's viewer; without it nothing happens.
void TFrmMain::N4Click()
{
    const QString help = programDataFile(QStringLiteral("KOVO.chm"));
    if (!help.isEmpty())
        Shell::openUrl(QUrl::fromLocalFile(help));
}

void TFrmMain::N6Click()
{
    TFrmVer frm(this);
    frm.set_Name(QStringLiteral("身体拘束管理支援システム「Kovo」"));
    frm.exec();
}

void TFrmMain::N7Click()
{
    if (!CheckRank(this, TUserRank::Administrator, RankAdminRefusal))
        return;
    if (const auto &open = WindowOpeners().Backup)
        open(this);
}

void TFrmMain::N8Click()
{
    if (!CheckRank(this, TUserRank::Administrator, RankAdminRefusal))
        return;
    if (const auto &open = WindowOpeners().Restore)
        open(this);
}

void TFrmMain::closeEvent(QCloseEvent *event)
{
    // The boxes are stored only once they were read, so that a start that ends at the
    // login keeps the stored choice.
    if (FFiltersRestored) {
        WriteIniInteger(QStringLiteral("KOVO"), QStringLiteral("ENDDISP"), ui->cbEnd->isChecked() ? 1 : 0);
        WriteIniInteger(QStringLiteral("KOVO"), QStringLiteral("DELDISP"), ui->cbDel->isChecked() ? 1 : 0);
    }
    TFrmOBase::closeEvent(event);
}
