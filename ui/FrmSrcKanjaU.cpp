/*
 * Patient search window: the user enters kana, address, telephone, an optional birth date and a
 * sex choice, and each search replaces the grid's rows with the result of PatientStore::Search.
 * FormShow sets up the empty grid once. A search keeps any sort chosen by a title click and makes
 * the first row current. OK, Enter in the grid or a double click stores the current row's ID in
 * FintID and accepts. SearchPatient wraps the whole exchange.
 */
#include "ui/FrmSrcKanjaU.h"
#include "ui_FrmSrcKanjaU.h"

#include "components/controls/JapaneseEra.h"
#include "data/DbDate.h"
#include "data/PatientStore.h"
#include "platform/core/RecordSetModel.h"
#include "platform/widgets/UiHelpers.h"
#include "session/Session.h"
#include "ui/FrmOBaseU.h"

#include <QButtonGroup>
#include <QKeyEvent>

// Set only while SearchPatient runs the window; null before and after.
TFrmSrcKanja *FrmSrcKanja = nullptr;

namespace {

// Null, or any code other than 0 and 1, gives an empty cell.
QString sexText(const DbField &value)
{
    if (value.isNull())
        return QString();
    switch (value.asInteger()) {
    case 0:
        return QStringLiteral("男性");
    case 1:
        return QStringLiteral("女性");
    default:
        return QString();
    }
}

// A value that DbDate::optionalDay cannot turn into a day gives an empty cell; any other value is
// written in the Japanese era form.
QString birthText(const DbField &value)
{
    const std::optional<QDate> birth = DbDate::optionalDay(value);
    return birth ? JapaneseEra::format(*birth, QStringLiteral("gge\"年\"m\"月\"d\"日\"")) : QString();
}

} // namespace

TFrmSrcKanja::TFrmSrcKanja(QWidget *parent)
    : TFirstShowDialog(parent), ui(new Ui::TFrmSrcKanja), dscMei(new RecordSetModel(this))
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    setWindowState(Qt::WindowMaximized);
    StyleTitleBand(ui->slblTitle);

    // The input method cannot be switched to a kana mode from here; the telephone field
    // takes none at all.
    setInputMethodOff(ui->edtTel);

    // Makes the three radio buttons one exclusive choice; the ids match the sexIndex that
    // SearchPatients works out from the checked button.
    auto *sex = new QButtonGroup(this);
    sex->addButton(ui->rbAll, 0);
    sex->addButton(ui->rbMale, 1);
    sex->addButton(ui->rbFemale, 2);

    // Enter moves focus through the form, but not in the grid, where it must reach the event
    // filter so that it chooses the row.
    auto *enterMovesFocus = new EnterMovesFocus(this);
    enterMovesFocus->keepEnterIn(ui->dbgMei);
    ui->dbgMei->installEventFilter(this);

    ui->dbgMei->setRecordSetModel(dscMei);
    ui->dbgMei->setOnDrawColumnCell([](int, int, bool selected, TDBGridEx::CellStyle &style) {
        style.background = selected ? QColor(0, 0, 0x80) : QColor(Qt::white);
        style.text = selected ? QColor(Qt::white) : QColor(Qt::black);
    });
    // A sort chosen on the empty list counts for the rows found next.
    ui->dbgMei->setTitleSort(TDBGridEx::TitleSort::Always);
    // The first four widths are shares of the grid width less 21: a grid 1021 wide gives w 1000
    // and widths 100, 140, 110 and 50.
    ui->dbgMei->setColumnSizing([](const TDBGridEx &grid) {
        const int w = grid.width() - 21;
        return QVector<int>{int(w * 0.10), int(w * 0.14), int(w * 0.11), int(w * 0.05)};
    });
    // A double click on a row chooses it, as Enter in the grid does (dbgMeiKeyPress).
    connect(ui->dbgMei, &QAbstractItemView::doubleClicked, this, &TFrmSrcKanja::bbtnOkClick);
    connect(ui->bbtnSrc, &QPushButton::clicked, this, &TFrmSrcKanja::bbtnSrcClick);
    connect(ui->bbtnOk, &QPushButton::clicked, this, &TFrmSrcKanja::bbtnOkClick);
    connect(ui->bbtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->cbBirth, &QCheckBox::toggled, this, &TFrmSrcKanja::cbBirthClick);
}

TFrmSrcKanja::~TFrmSrcKanja() = default;

// Only key presses on the grid are routed here; keys that dbgMeiKeyPress does not take still reach
// the grid.
bool TFrmSrcKanja::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->dbgMei && event->type() == QEvent::KeyPress)
        return dbgMeiKeyPress(static_cast<QKeyEvent *>(event));
    return QDialog::eventFilter(watched, event);
}

bool TFrmSrcKanja::dbgMeiKeyPress(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    bbtnOkClick();
    return true;
}

void TFrmSrcKanja::FormShow()
{
    InitGrid();
}

void TFrmSrcKanja::InitGrid()
{
    // The sort is cleared before the columns are set, so no earlier sort survives; the empty
    // record set shows the titles with no rows.
    dscMei->clearSort();
    dscMei->setColumns({
        {QStringLiteral("ID"), QStringLiteral("ID")},
        {QStringLiteral("NAME"), QStringLiteral("患者名")},
        {QStringLiteral("KANA"), QStringLiteral("カナ")},
        {QStringLiteral("SEX"), QStringLiteral("性別"), sexText},
        {QStringLiteral("BIRTH"), QStringLiteral("生年月日"), birthText},
        {QStringLiteral("POSTCD"), QStringLiteral("郵便番号")},
        {QStringLiteral("ADR"), QStringLiteral("住所")},
        {QStringLiteral("TEL"), QStringLiteral("電話番号")},
        {QStringLiteral("KEITAI"), QStringLiteral("携帯番号")},
    });
    dscMei->setRecordSet(RecordSet());
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    // All columns are left-aligned first; then ID (column 0) is right-aligned and sex (column 3)
    // centred.
    for (int column = 0; column < dscMei->columnCount(); ++column)
        ui->dbgMei->setColumnAlignment(column, left, left);
    ui->dbgMei->setColumnAlignment(0, Qt::AlignRight | Qt::AlignVCenter, Qt::AlignRight | Qt::AlignVCenter);
    ui->dbgMei->setColumnAlignment(3, Qt::AlignCenter, Qt::AlignCenter);
    ui->bbtnOk->setEnabled(false);
}

void TFrmSrcKanja::bbtnSrcClick()
{
    // Focus moves to the grid only after a search ran; after a rejected birth date it stays where
    // the date entry put it.
    if (SearchPatients())
        ui->dbgMei->setFocus();
}

// Returns true even when nothing was found; the grid is then empty and OK is disabled.
bool TFrmSrcKanja::SearchPatients()
{
    TPatientSearch search;
    search.kana = ui->edtName->text();
    search.address = ui->edtAdr->text();
    search.telephone = ui->edtTel->text();
    search.useBirth = ui->cbBirth->isChecked();
    // An unusable date stops the search before the grid is touched.
    if (search.useBirth) {
        const std::optional<QDate> birth = ui->dtpBirth->date();
        if (!birth)
            return false;
        search.birth = *birth;
    }
    // 0 means all, 1 male, 2 female; with rbFemale checked the index is 2.
    search.sexIndex = ui->rbMale->isChecked() ? 1 : (ui->rbFemale->isChecked() ? 2 : 0);

    CursorGuard wait;
    // The old rows and OK are cleared before the query, so a search that throws leaves an empty
    // grid with OK off, not the previous result.
    dscMei->setRecordSet(RecordSet());
    ui->bbtnOk->setEnabled(false);
    dscMei->setRecordSet(PatientStore::Search(db(), search));
    ui->bbtnOk->setEnabled(!dscMei->isEmpty());
    if (dscMei->isEmpty())
        return true;
    // The rows keep the sort chosen by a title click; until there is one, by ID.
    if (dscMei->sortField().isEmpty())
        dscMei->sortByField(QStringLiteral("ID"), Qt::AscendingOrder);
    // The first row is made current in both the model and the grid, so OK or Enter chooses it at
    // once.
    dscMei->setCurrentRow(0);
    ui->dbgMei->setCurrentIndex(dscMei->index(0, 0));
    return true;
}

void TFrmSrcKanja::bbtnOkClick()
{
    // Covers a double click or Enter when there is no result.
    if (dscMei->isEmpty() || dscMei->currentRow() < 0)
        return;
    FintID = dscMei->currentField(QStringLiteral("ID")).asInteger();
    accept();
}

void TFrmSrcKanja::cbBirthClick()
{
    ui->dtpBirth->setEnabled(ui->cbBirth->isChecked());
}

bool SearchPatient(QWidget *owner, int &id)
{
    // The window is created for this call and deleted after exec; id changes only on Accepted.
    FrmSrcKanja = new TFrmSrcKanja(owner);
    const bool chosen = FrmSrcKanja->exec() == QDialog::Accepted;
    if (chosen)
        id = FrmSrcKanja->_ID();
    delete FrmSrcKanja;
    FrmSrcKanja = nullptr;
    return chosen;
}
