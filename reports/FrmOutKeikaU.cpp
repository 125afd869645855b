/*
 * The progress-record report window, built on the shared selection window for the Progress table
 * with a print button and a CSV button. Both buttons go through ReportFrame::RunReportAction with
 * LoadCases, which fills aryBase with the cases and then, through LoadRecords, fills aryData and
 * the item names. Printing hands aryBase, aryData and FItemNames to ProgressRecordPages in the
 * normal or the space-saving layout, as cbECO chooses. The CSV output writes a block describing
 * the conditions, a heading row, and one line per record, with one column for each item the master
 * names. The three check boxes are read from the OUTKEIKA section when the window is shown and
 * written back when it finishes.
 */
#include "reports/FrmOutKeikaU.h"
#include "ui_FrmOutKeikaU.h"

#include "components/print/plPrev.h"
#include "components/print/plSetPrinter.h"
#include "platform/widgets/UiHelpers.h"
#include "session/CommonU.h"
#include "session/Session.h"
#include "ui/ReportFrame.h"

namespace {

// The settings section that holds the END, ONLY and ECO options, each stored as 0 or 1.
const QString kIniSection = QStringLiteral("OUTKEIKA");

} // namespace

TFrmOutKeika::TFrmOutKeika(QWidget *parent)
    : TFrmOutRecordBase(parent, TRecordTable::Progress), ui(new Ui::TFrmOutKeika), svdCsv(TFileDialog::Save)
{
    ui->setupUi(clientArea());
    slblTitle()->setText(QStringLiteral("身体拘束経過記録　指定期間記録一括出力"));
    addBottomButton(ui->bbtnCsv);
    addBottomButton(ui->bbtnExec);
    SetUpSelection({ui->nedtID, ui->lblKNJNM, ui->dtpFr, ui->dtpTo, ui->cbEnd, ui->cbOnlyrec}, ui->sbSrc,
                   {ui->ShadowLabel6, ui->ShadowLabel1});

    svdCsv.FileName = QStringLiteral("経過記録CSV.Csv");
    svdCsv.Filter = QStringLiteral("経過記録CSV (*.csv)|*.csv");
    svdCsv.OverwritePrompt = true;

    connect(ui->bbtnExec, &QPushButton::clicked, this, &TFrmOutKeika::bbtnExecClick);
    connect(ui->bbtnCsv, &QPushButton::clicked, this, &TFrmOutKeika::bbtnCsvClick);
}

TFrmOutKeika::~TFrmOutKeika() = default;

// FormClose runs before the base done, so the options are saved whenever the dialog finishes.
void TFrmOutKeika::done(int result)
{
    FormClose();
    TFrmOBase::done(result);
}

void TFrmOutKeika::FormClose()
{
    WriteIniInteger(kIniSection, QStringLiteral("END"), ui->cbEnd->isChecked() ? 1 : 0);
    WriteIniInteger(kIniSection, QStringLiteral("ONLY"), ui->cbOnlyrec->isChecked() ? 1 : 0);
    WriteIniInteger(kIniSection, QStringLiteral("ECO"), ui->cbECO->isChecked() ? 1 : 0);
}

void TFrmOutKeika::FormShow()
{
    TFrmOutRecordBase::FormShow();

    // If a key can't be read, the box keeps the state the form gave it; any stored value other
    // than 1 unticks the box.
    const auto readOption = [](const QString &key, QCheckBox *box) {
        int value = 0;
        if (ReadIniInteger(kIniSection, key, value))
            box->setChecked(value == 1);
    };
    readOption(QStringLiteral("END"), ui->cbEnd);
    readOption(QStringLiteral("ONLY"), ui->cbOnlyrec);
    readOption(QStringLiteral("ECO"), ui->cbECO);
}

// A missing key gives an empty string, so an unnamed item's heading comes out as an empty quoted
// field.
QString TFrmOutKeika::GetItemName(int group, int item) const
{
    return FItemNames.value({group, item});
}

int TFrmOutKeika::ItemColumns(int group) const
{
    int count = 0;
    // Counting stops at the first gap. If a group has names for items 10, 20 and 40, the search
    // fails at 30, the count is 2, and item 40 gets no column.
    while (FItemNames.contains({group, (count + 1) * 10}))
        ++count;
    return count;
}

void TFrmOutKeika::bbtnExecClick()
{
    ReportFrame::RunReportAction(
        this, [this] { return LoadCases(); }, QStringLiteral("該当データはありませんでした。"),
        [this] {
            // The layout is chosen when the action runs, from the box's state at that moment.
            if (ui->cbECO->isChecked())
                PrintReportEco();
            else
                PrintReport();
        });
}

void TFrmOutKeika::bbtnCsvClick()
{
    ReportFrame::RunReportAction(
        this, [this] { return LoadCases(); }, QStringLiteral("該当データはありませんでした。"),
        [this] { OutputCsv(); });
}

void TFrmOutKeika::LoadRecords(const TRecordReportFilter &filter)
{
    aryData = RecordReportStore::ReadProgressRecords(db(), filter, aryBase);
    // Item names are read only when some case matched. With no case, FItemNames is emptied so that
    // names from an earlier load are not kept.
    FItemNames = aryBase.isEmpty() ? TItemNames() : RecordReportStore::ReadItemNames(db());
}

void TFrmOutKeika::PrintReport()
{
    PrintDocument(ProgressPageLayout::normal());
}

void TFrmOutKeika::PrintReportEco()
{
    PrintDocument(ProgressPageLayout::spaceSaving());
}

// Both layouts share the portrait printer setup and the title; only the page layout differs.
void TFrmOutKeika::PrintDocument(const ProgressPageLayout &layout)
{
    ReportFrame::SetupPrinter(*plSetPrinter1, *plPrev1, poPortrait, QStringLiteral("身体拘束経過記録"));
    ProgressRecordPages pages(*plPrev1, layout, FItemNames);
    ReportFrame::RunDocument(*plPrev1, [&] { pages.print(aryBase, aryData); });
}

void TFrmOutKeika::OutputCsv()
{
    using ReportFrame::CsvQuoted;
    // Groups in column order, with the note that follows each group's items (none for 20).
    struct Group {
        int number;
        // Pointers to members let one loop read each group's item vector and note field from any
        // record.
        QVector<int> TrecData::*items;
        QString TrecData::*note;
        QString noteHeading;
    };
    // Group 20 has a null note pointer, so it adds item columns but no note column, both in the
    // heading and in every row.
    const Group groups[] = {
        {10, &TrecData::ITEM10, &TrecData::ITEM10TEXT, QStringLiteral("患者の行動・症状その他、補足")},
        {20, &TrecData::ITEM20, nullptr, QString()},
        {30, &TrecData::ITEM30, &TrecData::ITEM30TEXT, QStringLiteral("実施される身体拘束その他、補足")},
        {40, &TrecData::ITEM40, &TrecData::ITEM40TEXT, QStringLiteral("使用センサーその他、補足")},
        {50, &TrecData::ITEM50, &TrecData::ITEM50TEXT, QStringLiteral("拘束時間帯その他、補足")},
    };
    const auto slashDate = [](const QDate &date) { return date.toString(QStringLiteral("yyyy/MM/dd")); };

    ReportFrame::WriteCsv(this, svdCsv, ReportFrame::ChooseFile::AfterLines, [&](QStringList &lines) {
        const qint64 id = ui->nedtID->asInt64();
        // A patient number of 0 means all patients. A positive number is written unquoted after
        // its caption; otherwise the two fixed quoted fields are written.
        lines << (id > 0 ? CsvQuoted(QStringLiteral("患者番号")) + u',' + QString::number(id)
                         : QStringLiteral(R"("患者番号","全件対象")"));
        lines << QStringList{CsvQuoted(QStringLiteral("記録日付")), slashDate(ui->dtpFr->date()),
                             CsvQuoted(QStringLiteral("～")), slashDate(ui->dtpTo->date())}
                     .join(u',');
        // Each ticked option adds one line, so the block above the heading is two to four lines
        // long.
        if (ui->cbEnd->isChecked())
            lines << CsvQuoted(QStringLiteral("拘束していないものは印刷しない"));
        if (ui->cbOnlyrec->isChecked())
            lines << CsvQuoted(QStringLiteral("指定した期間の記録のみ印刷する"));

        QStringList heading{QStringLiteral("患者番号"), QStringLiteral("患者氏名"), QStringLiteral("管理番号"),
                            QStringLiteral("連番"),     QStringLiteral("記録日時"), QStringLiteral("記録者"),
                            QStringLiteral("心身状況"), QStringLiteral("経過記録")};
        // The column count of each group is worked out once here and reused for every row, so rows
        // have the same width as the heading. For example, with 3, 2, 4, 1 and 2 columns in groups
        // 10 to 50, the heading has 8 + 4 + 2 + 5 + 2 + 3 + 2 = 26 fields.
        QMap<int, int> columns;
        for (const Group &group : groups) {
            columns[group.number] = ItemColumns(group.number);
            for (int n = 1; n <= columns[group.number]; ++n)
                heading << GetItemName(group.number, n * 10);
            if (group.note)
                heading << group.noteHeading;
        }
        heading << QStringLiteral("備考1") << QStringLiteral("備考2");
        // Quoting is applied after all names are gathered, so the fixed headings and the item
        // names are quoted the same way.
        for (QString &field : heading)
            field = CsvQuoted(field);
        lines << heading.join(u',');

        // aryData runs in step with aryBase: aryData.at(c) holds the records of case c. A case
        // with no records writes no line.
        for (qsizetype c = 0; c < aryBase.size(); ++c) {
            const TrecBase &base = aryBase.at(c);
            for (const TrecData &rec : aryData.at(c)) {
                // Numbers and the record date-time are written unquoted and texts are quoted. The
                // two long texts first pass through ToCsvText.
                QStringList fields{QString::number(base.ID),
                                   CsvQuoted(base.KNM),
                                   QString::number(base.KNO),
                                   QString::number(rec.RNO),
                                   rec.DTM.toString(QStringLiteral("yyyy/MM/dd hh:mm")),
                                   CsvQuoted(rec.RECTANTO),
                                   CsvQuoted(ToCsvText(rec.MBTEXT)),
                                   CsvQuoted(ToCsvText(rec.RECTEXT))};
                for (const Group &group : groups) {
                    // Any nonzero entry counts as ticked and writes the quoted mark. A zero writes
                    // an unquoted empty field.
                    const QVector<int> &items = rec.*group.items;
                    // A master listing more items than the record has columns gets empty fields.
                    for (int n = 0; n < columns[group.number]; ++n)
                        fields << (items.value(n) != 0 ? CsvQuoted(QStringLiteral("〇")) : QString());
                    if (group.note)
                        fields << CsvQuoted(rec.*group.note);
                }
                fields << CsvQuoted(rec.ETCTEXT1) << CsvQuoted(rec.ETCTEXT2);
                lines << fields.join(u',');
            }
        }
    });
}

// The window lives on the stack and is destroyed on return. KNO is set before exec so that
// FormShow can preset the patient and period from that case.
void OpenProgressRecordReport(QWidget *owner, int KNO)
{
    TFrmOutKeika window(owner);
    window.set_KNO(KNO);
    window.exec();
}
