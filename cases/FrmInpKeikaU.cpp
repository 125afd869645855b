#include "FrmInpKeikaU.h"
#include "ui_FrmInpKeikaU.h"

#include "CommonU.h"
#include "Dialogs.h"
#include "ErrorGuard.h"
#include "Session.h"
#include "UntDM.h"
#include "WindowOpeners.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QCoreApplication>
#include <QShowEvent>
#include <QSignalBlocker>

TFrmInpKeika *FrmInpKeika = nullptr;

namespace {

// The check-item groups of the window: group number, number of items (numbered 10, 20,
// ...) and whether the group has a free text ITEMggTEXT. The table has more item columns
// than the window has boxes; those stay NULL.
struct ItemGroup {
    int group;
    int items;
    bool hasText;
};
const ItemGroup kItemGroups[] = {
    {10, 6, true},
    {20, 11, false},
    {30, 10, true},
    {40, 8, true},
    {50, 5, true},
};

QString ItemColumn(int group, int item)
{
    return QStringLiteral("ITEM%1_%2").arg(group).arg(item);
}

QString GroupTextColumn(int group)
{
    return QStringLiteral("ITEM%1TEXT").arg(group);
}

const QColor kUpdColour(0x90, 0xEE, 0x90);  // light green
const QColor kMarkColour(0xA6, 0xCA, 0xF0); // sky blue
const QColor kNavy(0x00, 0x00, 0x80);

bool Ask(QWidget *parent, const QString &text)
{
    return Dialogs::question(parent, AppTitle, text, Dialogs::Icon::Information);
}

void Colour(QLabel *label, const QColor &background, const QColor &text)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, background);
    pal.setColor(QPalette::WindowText, text);
    label->setPalette(pal);
}

} // namespace

TFrmInpKeika::TFrmInpKeika(QWidget *parent)
    : TFrmOBase(parent), ui(new Ui::TFrmInpKeika), ADOQ(session().dmMAIN->ADOCPOST), FDayMarks(session().dmMAIN->ADOCPOST)
{
    ui->setupUi(clientArea());
    slblTitle()->setText(QStringLiteral("身体拘束経過記録"));
    resize(1008, 738);
    // Caption cells and framed labels in the look of the record windows; the state and
    // day marks keep colours of their own.
    StyleCaseHeader(clientArea());
    Colour(ui->lblUPD, kUpdColour, kNavy);
    Colour(ui->lblJOGAI, kMarkColour, Qt::black);
    Colour(ui->lblJRIYU2, kMarkColour, Qt::black);
    ui->lblJOGAI->hide();
    ui->lblJRIYU2->hide();

    auto *band = static_cast<QBoxLayout *>(pnlBottom()->layout());
    band->insertWidget(band->count() - 1, ui->pnlButtons);

    ui->dtpDATE->setDate(QDate::currentDate());
    ui->dtpTIME->setEditStyle(TplDateEdit::desHourMinute);
    ui->dtpTIME->setCanEmpty(true);
    ui->dtpTIME->setEnterNext(true);

    connect(ui->dtpDATE, &QDateEdit::dateChanged, this, &TFrmInpKeika::dtpDATEChange);
    connect(ui->bbtnUpdate, &QPushButton::clicked, this, &TFrmInpKeika::bbtnUpdateClick);
    connect(ui->bbtnJogai, &QPushButton::clicked, this, &TFrmInpKeika::bbtnJogaiClick);
    connect(ui->Button1, &QPushButton::clicked, this, &TFrmInpKeika::Button1Click);
    connect(ui->bbtnCopy, &QPushButton::clicked, this, &TFrmInpKeika::bbtnCopyClick);
}

TFrmInpKeika::~TFrmInpKeika() = default;

void TFrmInpKeika::showEvent(QShowEvent *event)
{
    TFrmOBase::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TFrmInpKeika::FormShow()
{
    InitForm();
}

QVector<TFrmInpKeika::ItemBox> TFrmInpKeika::ItemBoxes() const
{
    QVector<ItemBox> boxes;
    for (const ItemGroup &g : kItemGroups) {
        for (int n = 1; n <= g.items; ++n) {
            const int item = n * 10;
            const QString name = QStringLiteral("cbITEM%1_%2").arg(g.group).arg(item);
            boxes.append({ItemColumn(g.group, item), findChild<QCheckBox *>(name)});
        }
    }
    return boxes;
}

void TFrmInpKeika::InitForm()
{
    // The window is painted before the queries run.
    QCoreApplication::processEvents();
    ErrorGuard::run(this, &session().dmMAIN->ADOCPOST, [this] {
        SetItemCaptions();
        FCase = ShowCaseHeader(ADOQ, FKNO, THourStyle::Entry,
                               {ui->lblID, ui->lblKNJNM, ui->lblSTRDTM, ui->lblENDDTM});
        if (FRNO != 0) {
            ui->bbtnCopy->hide();
            ADOQ.clear();
            ADOQ.add(QStringLiteral(R"(SELECT * FROM "OVO2"."D_SURVEY")"));
            ADOQ.add(QStringLiteral(R"( WHERE "KNO" = :KNO)"));
            ADOQ.add(QStringLiteral(R"(   AND "RNO" = :RNO)"));
            ADOQ.setInteger(QStringLiteral("KNO"), FKNO);
            ADOQ.setInteger(QStringLiteral("RNO"), FRNO);
            ADOQ.open();
            if (!ADOQ.isEmpty()) {
                if (ADOQ.field(QStringLiteral("DELKBN")).asInteger() == 0) {
                    ui->lblUPD->setText(QStringLiteral("修　正"));
                } else {
                    ui->lblUPD->setText(QStringLiteral("削除済"));
                    ui->bbtnUpdate->setEnabled(false);
                }
            }
            ADOQ.close();
            if (LoadSurvey(FRNO))
                dtpDATEChange();
        } else {
            {
                const QSignalBlocker quiet(ui->dtpDATE);
                ui->dtpDATE->setDate(QDate::currentDate());
            }
            ui->dtpTIME->setDateTime(QDateTime(QDate::currentDate(), QTime::currentTime(), Qt::UTC));
            ui->lblUPD->hide();
            dtpDATEChange();
            ui->bbtnCopy->show();
        }
        FRECBK = ShownValues().value(); // the time entry was just filled, so it is valid
    });
}

// Captions the group headings and check boxes from the item master. The walk stops at the
// first item that has no check box; later rows keep the captions of the form.
void TFrmInpKeika::SetItemCaptions()
{
    ADOQ.clear();
    ADOQ.add(QStringLiteral(R"(SELECT * FROM "OVO2"."M_ITEM" WHERE "DSPKBN" = 0 ORDER BY "ITEMNO","ITEMRNO")"));
    ADOQ.open();
    for (ADOQ.first(); !ADOQ.eof(); ADOQ.next()) {
        const QString g = QStringLiteral("%1").arg(ADOQ.field(QStringLiteral("ITEMNO")).asInteger(), 2, 10, QLatin1Char('0'));
        const int r = ADOQ.field(QStringLiteral("ITEMRNO")).asInteger();
        const QString caption = ADOQ.field(QStringLiteral("ITEMNM")).asString();
        if (r == 0) {
            if (auto *heading = findChild<QLabel *>(QStringLiteral("lblITEM") + g))
                heading->setText(caption);
            continue;
        }
        auto *box = findChild<QCheckBox *>(QStringLiteral("cbITEM") + g + u'_' + QString::number(r));
        if (!box)
            break;
        box->setText(caption);
    }
    ADOQ.close();
}

// Fills the controls from progress record RNO of the case; false, and nothing changed,
// when there is no such record. The day marks are left to the caller.
bool TFrmInpKeika::LoadSurvey(int RNO)
{
    ADOQ.clear();
    ADOQ.add(QStringLiteral(R"(SELECT * FROM "OVO2"."D_SURVEY" WHERE "KNO" = :KNO AND "RNO" = :RNO)"));
    ADOQ.setInteger(QStringLiteral("KNO"), FKNO);
    ADOQ.setInteger(QStringLiteral("RNO"), RNO);
    ADOQ.open();
    if (ADOQ.isEmpty()) {
        ADOQ.close();
        return false;
    }
    const QDateTime dtm = ADOQ.field(QStringLiteral("DTM")).asDateTime();
    {
        const QSignalBlocker quiet(ui->dtpDATE);
        ui->dtpDATE->setDate(dtm.date());
    }
    ui->dtpTIME->setDateTime(dtm);
    ui->edtRECTANTO->setText(ADOQ.field(QStringLiteral("RECTANTO")).asString());
    ui->memMBTEXT->setPlainText(ADOQ.field(QStringLiteral("MBTEXT")).asString());
    ui->memRECTEXT->setPlainText(ADOQ.field(QStringLiteral("RECTEXT")).asString());
    for (const ItemBox &item : ItemBoxes()) {
        const DbField flag = ADOQ.field(item.column);
        item.box->setChecked(!flag.isNull() && flag.asInteger() == 1);
    }
    ui->edtITEM10TEXT->setText(ADOQ.field(QStringLiteral("ITEM10TEXT")).asString());
    ui->edtITEM30TEXT->setText(ADOQ.field(QStringLiteral("ITEM30TEXT")).asString());
    ui->edtITEM40TEXT->setText(ADOQ.field(QStringLiteral("ITEM40TEXT")).asString());
    ui->edtITEM50TEXT->setText(ADOQ.field(QStringLiteral("ITEM50TEXT")).asString());
    ui->edtETCTEXT1->setText(ADOQ.field(QStringLiteral("ETCTEXT1")).asString());
    ui->edtETCTEXT2->setText(ADOQ.field(QStringLiteral("ETCTEXT2")).asString());
    ADOQ.close();
    return true;
}

// The marks of the shown day: fee day first, then the case's exclusion reason.
void TFrmInpKeika::dtpDATEChange()
{
    const QDate day = ui->dtpDATE->date();
    const bool santeiDay = FDayMarks.IsSanteiDay(FCase.ID, day);
    ShowDayMarks(ui->lblJOGAI, ui->lblJRIYU2, FDayMarks.GetJogaiRiyu(FKNO, day), santeiDay);
}

// Reading the time entry validates it; nothing when the entry showed its fault.
std::optional<TFrmInpKeika::TrecBack> TFrmInpKeika::ShownValues()
{
    const std::optional<QDateTime> time = ui->dtpTIME->checkedDateTime();
    if (!time)
        return std::nullopt;
    TrecBack values;
    values.DATE = ui->dtpDATE->dateTime();
    values.TIME = *time;
    values.RECTANTO = ui->edtRECTANTO->text();
    values.MBTEXT = ui->memMBTEXT->toPlainText();
    values.RECTEXT = ui->memRECTEXT->toPlainText();
    for (const ItemBox &item : ItemBoxes())
        values.ITEMS.append(item.box->isChecked());
    values.ITEM10TEXT = ui->edtITEM10TEXT->text();
    values.ITEM30TEXT = ui->edtITEM30TEXT->text();
    values.ITEM40TEXT = ui->edtITEM40TEXT->text();
    values.ITEM50TEXT = ui->edtITEM50TEXT->text();
    values.ETCTEXT1 = ui->edtETCTEXT1->text();
    values.ETCTEXT2 = ui->edtETCTEXT2->text();
    return values;
}

// Compares the shown values with the snapshot in the order of TrecBack and stops at the
// first difference, so that the time entry is only read (and validated) when the date is
// unchanged. Nothing when the time entry showed its fault.
std::optional<bool> TFrmInpKeika::IsUnchanged()
{
    if (ui->dtpDATE->dateTime() != FRECBK.DATE)
        return false;
    const std::optional<TrecBack> shown = ShownValues();
    if (!shown)
        return std::nullopt;
    return shown->TIME == FRECBK.TIME && shown->RECTANTO == FRECBK.RECTANTO
        && shown->MBTEXT == FRECBK.MBTEXT && shown->RECTEXT == FRECBK.RECTEXT
        && shown->ITEMS == FRECBK.ITEMS && shown->ITEM10TEXT == FRECBK.ITEM10TEXT
        && shown->ITEM30TEXT == FRECBK.ITEM30TEXT && shown->ITEM40TEXT == FRECBK.ITEM40TEXT
        && shown->ITEM50TEXT == FRECBK.ITEM50TEXT && shown->ETCTEXT1 == FRECBK.ETCTEXT1
        && shown->ETCTEXT2 == FRECBK.ETCTEXT2;
}

bool TFrmInpKeika::CheckInput()
{
    const QDate day = ui->dtpDATE->date();
    if (!ConfirmRecordDate(this, day, FCase))
        return false;

    // Another live record of the case at the same minute; an empty time counts as 00:00,
    // the time that a save stores for it.
    const std::optional<QString> DTM = RecordDtmText(day, ui->dtpTIME);
    if (!DTM)
        return false; // the time entry has shown what is wrong and holds the focus
    ADOQ.clear();
    ADOQ.add(QStringLiteral(R"(SELECT * FROM "OVO2"."D_SURVEY")"));
    ADOQ.add(QStringLiteral(R"( WHERE "KNO" = :KNO)"));
    ADOQ.add(QStringLiteral(R"(   AND "RNO" != :RNO)"));
    ADOQ.add(QStringLiteral(R"(   AND "DELKBN" = 0)"));
    ADOQ.add(QStringLiteral(R"(   AND TO_CHAR("DTM",'YYYYMMDDHH24MI') = :DTM)"));
    ADOQ.setInteger(QStringLiteral("KNO"), FKNO);
    ADOQ.setInteger(QStringLiteral("RNO"), FRNO);
    ADOQ.setText(QStringLiteral("DTM"), DTM->leftJustified(12, u'0'));
    ADOQ.open();
    const bool sameMinute = !ADOQ.isEmpty();
    ADOQ.close();
    if (sameMinute && !Ask(this, QStringLiteral("既に同一日時が登録済みですがよろしいですか？")))
        return false;

    // Blanks count as a recorder; only a field without any character asks.
    if (ui->edtRECTANTO->text().isEmpty()
        && !Ask(this, QStringLiteral("記録者が未入力ですがよろしいですか？"))) {
        ui->edtRECTANTO->setFocus();
        return false;
    }
    return true;
}

void TFrmInpKeika::bbtnUpdateClick()
{
    if (!CheckInput())
        return;
    if (!Ask(this, QStringLiteral("登録します。よろしいですか？")))
        return;
    if (SaveData())
        accept();
}

bool TFrmInpKeika::SaveData()
{
    QVector<TRecordField> fields = {
        {QStringLiteral("RECTANTO"), ui->edtRECTANTO->text()},
        {QStringLiteral("MBTEXT"), ui->memMBTEXT->toPlainText()},
        {QStringLiteral("RECTEXT"), ui->memRECTEXT->toPlainText()},
    };
    for (const ItemGroup &g : kItemGroups) {
        for (int n = 1; n <= g.items; ++n) {
            const QString column = ItemColumn(g.group, n * 10);
            fields.append({column, findChild<QCheckBox *>(QStringLiteral("cb") + column)->isChecked() ? 1 : 0});
        }
        if (g.hasText) {
            const QString column = GroupTextColumn(g.group);
            fields.append({column, findChild<QLineEdit *>(QStringLiteral("edt") + column)->text()});
        }
    }
    fields.append({QStringLiteral("ETCTEXT1"), ui->edtETCTEXT1->text()});
    fields.append({QStringLiteral("ETCTEXT2"), ui->edtETCTEXT2->text()});
    return SaveRecord(this, TRecordTable::Progress, FKNO, FRNO, ui->dtpDATE->date(), ui->dtpTIME, fields);
}

// The exclusion days of the case, with the shown day preselected; the marks follow.
void TFrmInpKeika::bbtnJogaiClick()
{
    const auto &open = WindowOpeners().ExclusionDays;
    if (!open)
        return;
    open(this, FKNO, ui->dtpDATE->date());
    dtpDATEChange();
}

void TFrmInpKeika::Button1Click()
{
    ui->edtRECTANTO->setText(session().LoginUserName);
}

// Fills the new record with the live record registered last, its date and time included.
// The window stays a new-record window and its snapshot stays, so closing asks.
void TFrmInpKeika::bbtnCopyClick()
{
    ADOQ.clear();
    ADOQ.add(QStringLiteral(R"(SELECT * FROM "OVO2"."D_SURVEY")"));
    ADOQ.add(QStringLiteral(R"( WHERE "KNO" = :KNO)"));
    ADOQ.add(QStringLiteral(R"(   AND "DELKBN" = 0)"));
    ADOQ.add(QStringLiteral(R"( ORDER BY "RNO" DESC)"));
    ADOQ.setInteger(QStringLiteral("KNO"), FKNO);
    ADOQ.open();
    if (ADOQ.isEmpty()) {
        ADOQ.close();
        Dialogs::information(this, AppTitle, QStringLiteral("コピー可能な経過記録が存在しません。"));
        return;
    }
    const int latest = ADOQ.field(QStringLiteral("RNO")).asInteger();
    ADOQ.close();
    if (!Ask(this, QStringLiteral("直近の経過記録をコピーしますか？")))
        return;
    if (LoadSurvey(latest))
        dtpDATEChange();
}

void TFrmInpKeika::bbtnCloseClick()
{
    if (ui->bbtnUpdate->isEnabled()) {
        const std::optional<bool> unchanged = IsUnchanged();
        if (!unchanged)
            return; // the time entry has shown what is wrong and holds the focus
        if (!*unchanged && !ConfirmCloseUnsaved(this))
            return;
    }
    TFrmOBase::bbtnCloseClick();
}

bool OpenProgressRecordEntry(QWidget *owner, int KNO, int &RNO)
{
    FrmInpKeika = new TFrmInpKeika(owner);
    FrmInpKeika->set_KNO(KNO);
    FrmInpKeika->set_RNO(RNO);
    const bool saved = FrmInpKeika->exec() == QDialog::Accepted;
    if (saved)
        RNO = FrmInpKeika->_RNO();
    delete FrmInpKeika;
    FrmInpKeika = nullptr;
    return saved;
}
