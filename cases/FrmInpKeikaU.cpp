#include "cases/FrmInpKeikaU.h"
#include "ui_FrmInpKeikaU.h"

#include "data/ItemStore.h"
#include "platform/core/Clock.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/ErrorGuard.h"
#include "session/CommonU.h"
#include "session/Session.h"

#include <QBoxLayout>
#include <QCheckBox>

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
    {10, 6, true}, {20, 11, false}, {30, 10, true}, {40, 8, true}, {50, 5, true},
};

QString ItemColumn(int group, int item)
{
    return QStringLiteral("ITEM%1_%2").arg(group).arg(item);
}

QString GroupTextColumn(int group)
{
    return QStringLiteral("ITEM%1TEXT").arg(group);
}

// The columns of the free texts, in the order of the snapshot.
const char *const kTextColumns[] = {"ITEM10TEXT", "ITEM30TEXT", "ITEM40TEXT", "ITEM50TEXT", "ETCTEXT1", "ETCTEXT2"};

const QColor kUpdColour(0x90, 0xEE, 0x90); // light green
const QColor kNavy(0x00, 0x00, 0x80);

} // namespace

TFrmInpKeika::TFrmInpKeika(QWidget *parent)
    : TRecordEntryWindow(parent, TRecordTable::Progress, TCloseCompare::StopAtFirstDifference), ui(new Ui::TFrmInpKeika)
{
    ui->setupUi(clientArea());
    slblTitle()->setText(QStringLiteral("身体拘束経過記録"));
    resize(1008, 738);
    // Caption cells and framed labels in the look of the record windows; the state and
    // day marks keep colours of their own.
    StyleCaseHeader(clientArea());
    PaintEntryLabel(ui->lblUPD, kUpdColour, kNavy);

    auto *band = static_cast<QBoxLayout *>(pnlBottom()->layout());
    band->insertWidget(band->count() - 1, ui->pnlButtons);

    ui->dtpDATE->setDate(Clock::current().today());
    SetupEntry(ControlsOf(*ui));
    connect(ui->bbtnCopy, &QPushButton::clicked, this, &TFrmInpKeika::bbtnCopyClick);
}

TFrmInpKeika::~TFrmInpKeika() = default;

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

QVector<QLineEdit *> TFrmInpKeika::TextEdits() const
{
    QVector<QLineEdit *> edits;
    for (const char *column : kTextColumns)
        edits.append(findChild<QLineEdit *>(QStringLiteral("edt") + QLatin1String(column)));
    return edits;
}

// A stored record shows no copy button: only a new one may be filled from the latest.
void TFrmInpKeika::PrepareForm()
{
    SetItemCaptions();
    ui->bbtnCopy->setVisible(_RNO() == 0);
}

// Captions the group headings and check boxes from the item master. The walk stops at the
// first item that has no check box; later rows keep the captions of the form.
void TFrmInpKeika::SetItemCaptions()
{
    for (const TItemCaption &item : ItemStore::ReadShown(db())) {
        const QString g = QStringLiteral("%1").arg(item.ITEMNO, 2, 10, QLatin1Char('0'));
        if (item.ITEMRNO == 0) {
            if (auto *heading = findChild<QLabel *>(QStringLiteral("lblITEM") + g))
                heading->setText(item.ITEMNM);
            continue;
        }
        auto *box = findChild<QCheckBox *>(QStringLiteral("cbITEM") + g + u'_' + QString::number(item.ITEMRNO));
        if (!box)
            break;
        box->setText(item.ITEMNM);
    }
}

void TFrmInpKeika::ShowValues(const RecordSet &record)
{
    ui->memMBTEXT->setPlainText(record.field(0, QStringLiteral("MBTEXT")).asString());
    ui->memRECTEXT->setPlainText(record.field(0, QStringLiteral("RECTEXT")).asString());
    for (const ItemBox &item : ItemBoxes()) {
        const DbField flag = record.field(0, item.column);
        item.box->setChecked(!flag.isNull() && flag.asInteger() == 1);
    }
    const QVector<QLineEdit *> edits = TextEdits();
    for (int i = 0; i < edits.size(); ++i)
        edits[i]->setText(record.field(0, QLatin1String(kTextColumns[i])).asString());
}

QVariantList TFrmInpKeika::KindValues() const
{
    QVariantList values{ui->memMBTEXT->toPlainText(), ui->memRECTEXT->toPlainText()};
    for (const ItemBox &item : ItemBoxes())
        values.append(item.box->isChecked());
    for (const QLineEdit *edit : TextEdits())
        values.append(edit->text());
    return values;
}

// Another live record of the case at the same minute, then an empty recorder.
bool TFrmInpKeika::CheckMore()
{
    // An empty time counts as 00:00, the time that a save stores for it.
    const std::optional<QString> DTM = RecordDtmText(ui->dtpDATE->date(), ui->dtpTIME);
    if (!DTM)
        return false; // the time entry has shown what is wrong and holds the focus
    const bool sameMinute = RecordStore::LiveRecordAt(db(), Table(), _KNO(), _RNO(), DTM->leftJustified(12, u'0'));
    if (sameMinute && !AskRecordQuestion(this, QStringLiteral("既に同一日時が登録済みですがよろしいですか？")))
        return false;

    // Blanks count as a recorder; only a field without any character asks.
    if (ui->edtRECTANTO->text().isEmpty()
        && !AskRecordQuestion(this, QStringLiteral("記録者が未入力ですがよろしいですか？"))) {
        ui->edtRECTANTO->setFocus();
        return false;
    }
    return true;
}

QVector<TRecordField> TFrmInpKeika::Fields() const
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
    return fields;
}

// Fills the new record with the live record registered last, its date and time included.
// The window stays a new-record window and its snapshot stays, so closing asks.
void TFrmInpKeika::bbtnCopyClick()
{
    ErrorGuard::run(this, &db(), [this] {
        const int latest = RecordStore::LatestLiveNumber(db(), Table(), _KNO());
        if (latest == 0) {
            Dialogs::information(this, AppTitle, QStringLiteral("コピー可能な経過記録が存在しません。"));
            return;
        }
        if (!AskRecordQuestion(this, QStringLiteral("直近の経過記録をコピーしますか？")))
            return;
        LoadRecord(latest);
    });
}

bool OpenProgressRecordEntry(QWidget *owner, int KNO, int &RNO)
{
    return ShowRecordEntry(FrmInpKeika, owner, KNO, RNO);
}
