/*
 * Lists patients chosen by an ID range and text filters, printed eleven to a landscape page or
 * written as a CSV file. At construction the shared master-list base receives the CSV name, the
 * orientation, the job title and the rows per page. LoadRows, CsvLines, PrintPageHeader and
 * PrintRow supply the rows, the CSV lines, each page's header and each patient's block. Filter
 * turns the form's entries into the query and also drives the condition line on every page. aryPrn
 * holds the rows of the last load.
 */
#include "reports/FrmOutKanjaU.h"
#include "ui_FrmOutKanjaU.h"

#include "components/controls/JapaneseEra.h"
#include "components/controls/ShadoLbl.h"
#include "components/print/plPrev.h"
#include "platform/core/TextTrim.h"
#include "platform/widgets/UiHelpers.h"
#include "session/Session.h"
#include "ui/ReportFrame.h"

#include <QButtonGroup>

// This pointer is non-null only between creation and deletion in ShowPatientList.
TFrmOutKanja *FrmOutKanja = nullptr;

namespace {

// Each block starts at 425 + 135 × its position on the page. For example, the eleventh block
// (position 10) starts at 1775 and ends at 1910, above the footer at 2000.
constexpr int kPatientsPerPage = 11;
constexpr int kFirstTop = 425;
constexpr int kPatientHeight = 135;

// "1950(昭25).03.15生"; empty without a birth date.
QString BirthText(const QDate &birth)
{
    // An invalid date gives empty text, so the cell stays blank.
    return birth.isValid() ? JapaneseEra::format(birth, QStringLiteral(R"(yyyy"("ge")."mm"."dd"生")")) : QString();
}

QString SexText(int sex)
{
    // Codes other than 0 and 1 give empty text; the CSV still writes the raw code next to it.
    switch (sex) {
    case 0:
        return QStringLiteral("男性");
    case 1:
        return QStringLiteral("女性");
    default:
        return QString();
    }
}

} // namespace

QString TFrmOutKanja::QuoteCsvText(const QString &text)
{
    // Only CR LF pairs become a space, which keeps a multi-line field on one CSV line. A lone CR
    // or LF passes on to CsvQuoted unchanged.
    QString cleaned = text;
    cleaned.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    return ReportFrame::CsvQuoted(cleaned);
}

TFrmOutKanja::TFrmOutKanja(QWidget *parent)
    : TFrmOutMasterList(parent,
                        {QStringLiteral("患者情報CSV"), poLandscape, QStringLiteral("患者情報出力"), kPatientsPerPage}),
      ui(new Ui::TFrmOutKanja), rdgNarabi(new QButtonGroup(this))
{
    ui->setupUi(clientArea());
    slblTitle()->setText(QStringLiteral("患者情報　出力"));
    // Both ID bounds take 0 to 9999999999 with at most ten integer digits. A zero is not shown, so
    // an unset bound looks empty.
    for (TNumberEdit *edit : {ui->nedtIDFr, ui->nedtIDTo}) {
        edit->setFigure(0);
        edit->setLimit(true);
        edit->setMin(0);
        edit->setMax(9999999999.0L);
        edit->setMaxIntLength(10);
        edit->setZeroVisible(false);
    }
    ui->edtPost->setMaxLength(10);
    ui->edtTEL->setMaxLength(20);
    for (QLineEdit *edit : {ui->edtPost, ui->edtTEL})
        setInputMethodOff(edit);
    // The button ids are the TPatientListOrder values, so Filter can cast checkedId straight back
    // into the order.
    rdgNarabi->addButton(ui->rbNarabi0, int(TPatientListOrder::ById));
    rdgNarabi->addButton(ui->rbNarabi1, int(TPatientListOrder::ByKana));
    rdgNarabi->addButton(ui->rbNarabi2, int(TPatientListOrder::ByAddress));
    rdgNarabi->addButton(ui->rbNarabi3, int(TPatientListOrder::ByPostCode));
    rdgNarabi->addButton(ui->rbNarabi4, int(TPatientListOrder::ByTelephone));
    // The width is fixed at 448, and the height is at least 419.
    setFixedSize(448, qMax(419, sizeHint().height()));
    setButtons(ui->bbtnCSV, ui->bbtnPrint, ui->bbtnClose, ui->nedtIDFr);
}

TFrmOutKanja::~TFrmOutKanja() = default;

void TFrmOutKanja::FormShow()
{
    InitForm();
}

void TFrmOutKanja::InitForm()
{
    // With both bounds at 0, ConditionLine leaves out the ID part.
    ui->nedtIDFr->setAsInteger(0);
    ui->nedtIDTo->setAsInteger(0);
    for (QLineEdit *edit : {ui->edtName, ui->edtAdr, ui->edtPost, ui->edtTEL})
        edit->clear();
    // Checking the by-ID button makes sure checkedId holds a valid order before Filter runs.
    ui->rbNarabi0->setChecked(true);
    ui->nedtIDFr->setFocus();
}

TPatientListFilter TFrmOutKanja::Filter() const
{
    TPatientListFilter filter;
    filter.idFrom = ui->nedtIDFr->asInt64();
    filter.idTo = ui->nedtIDTo->asInt64();
    // The text filters are trimmed, so an entry of blanks counts as empty.
    filter.kana = trimBlanks(ui->edtName->text());
    filter.address = trimBlanks(ui->edtAdr->text());
    filter.postCode = trimBlanks(ui->edtPost->text());
    filter.telephone = trimBlanks(ui->edtTEL->text());
    filter.order = TPatientListOrder(rdgNarabi->checkedId());
    return filter;
}

qsizetype TFrmOutKanja::LoadRows()
{
    // Replaces the previous rows; the count returned is that of the new rows.
    aryPrn = MasterListStore::ReadPatients(db(), Filter());
    return aryPrn.size();
}

void TFrmOutKanja::CsvLines(QStringList &lines) const
{
    using ReportFrame::CsvQuoted;
    // Fourteen captions; each row below has fourteen fields in the same order.
    lines << QStringLiteral(
                 R"("患者ID","患者氏名","患者カナ氏名","生年月日","性別","性別区分","郵便番号","住所１","住所２")")
            + QStringLiteral(R"(,"電話番号","携帯番号","ＦＡＸ","ＭＡＩＬ","備考")");
    for (const TKanjaVersion &rec : aryPrn) {
        // Free-text fields go through QuoteCsvText, and codes and numbers through CsvQuoted. ID,
        // birth date and sex code are not quoted.
        lines << QStringList{QString::number(rec.ID),
                             QuoteCsvText(rec.NAME),
                             QuoteCsvText(rec.KANA),
                             rec.BIRTH.isValid() ? rec.BIRTH.toString(QStringLiteral("yyyy/MM/dd")) : QString(),
                             CsvQuoted(SexText(rec.SEX)),
                             QString::number(rec.SEX),
                             CsvQuoted(rec.POSTCD),
                             QuoteCsvText(rec.ADR1),
                             QuoteCsvText(rec.ADR2),
                             CsvQuoted(rec.TEL),
                             CsvQuoted(rec.KEITAI),
                             CsvQuoted(rec.FAX),
                             QuoteCsvText(rec.MAIL),
                             QuoteCsvText(rec.BIKO)}
                     .join(u',');
    }
}

QString TFrmOutKanja::ConditionLine() const
{
    const TPatientListFilter filter = Filter();
    QString line = QStringLiteral("条件：");
    // If either bound is non-zero, the range prints as entered. For example, From 100 and To 0
    // prints "ID：100 ～ 0".
    if (filter.idFrom != 0 || filter.idTo != 0)
        line += QStringLiteral("　　ID：") + QString::number(filter.idFrom) + QStringLiteral(" ～ ")
            + QString::number(filter.idTo);
    if (!filter.kana.isEmpty())
        line += QStringLiteral("　　氏名：") + filter.kana;
    if (!filter.address.isEmpty())
        line += QStringLiteral("　　住所：") + filter.address;
    if (!filter.postCode.isEmpty())
        line += QStringLiteral("　　〒：") + filter.postCode;
    if (!filter.telephone.isEmpty())
        line += QStringLiteral("　　TEL：") + filter.telephone;
    return line;
}

void TFrmOutKanja::PrintPageHeader(int page)
{
    TplPrev &prev = preview();
    prev.FontName(QStringLiteral("ＭＳ Ｐ明朝"));
    prev.FontSize(14);
    prev.TextOutCB(1450, 200, QStringLiteral(" 患 者 情 報 一 覧"));
    prev.FontSize(12);
    prev.TextOutLT(150, 210, ConditionLine());
    prev.LineWidth(2);
    prev.LineStyle(Qt::SolidLine);
    // The double rule at 420 and 425 sits under two caption rows, 300 to 360 and 360 to 420. These
    // mirror the two lines of each patient block.
    prev.Line(150, 2800, 420, 420);
    prev.Line(150, 2800, 425, 425);
    prev.FontSize(9);
    prev.TextRectLC(150, 300, 300, 360, QStringLiteral("ID"));
    prev.TextRectLC(340, 600, 300, 360, QStringLiteral("氏名"));
    prev.TextRectLC(710, 950, 300, 360, QStringLiteral("カナ"));
    prev.TextRectLC(1050, 1150, 300, 360, QStringLiteral("性別"));
    prev.TextRectLC(1150, 1500, 300, 360, QStringLiteral("生年月日"));
    prev.TextRectLC(1500, 1700, 300, 360, QStringLiteral("ＴＥＬ"));
    prev.TextRectLC(1770, 2000, 300, 360, QStringLiteral("携帯"));
    prev.TextRectLC(2040, 2300, 300, 360, QStringLiteral("ＦＡＸ"));
    prev.TextRectLC(2310, 2800, 300, 360, QStringLiteral("ＭＡＩＬ"));
    prev.TextRectLC(150, 300, 360, 420, QStringLiteral("郵便番号"));
    prev.TextRectLC(340, 1250, 360, 420, QStringLiteral("住所"));
    prev.TextRectLC(1500, 2800, 360, 420, QStringLiteral("備考"));
    // The print time and the page number sit at 2000 on every page.
    prev.TextOutLB(150, 2000, printedAt().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
    prev.TextOutRB(2800, 2000, QString::number(page) + QStringLiteral("頁"));
}

void TFrmOutKanja::PrintRow(qsizetype index, int onPage)
{
    TplPrev &prev = preview();
    const TKanjaVersion &rec = aryPrn.at(index);
    // Example: onPage 3 gives y = 425 + 405 = 830, the name line ends at 890 and the separator is
    // drawn at 965.
    const int y = kFirstTop + onPage * kPatientHeight;
    prev.FontSize(10);
    prev.TextRectRB(150, 290, y + 10, y + 60, QString::number(rec.ID));
    // Shrinks the name from size 10 while it is wider than 350 units and the size is at least 6,
    // so the smallest size used is 5. The font then goes back to 10 for the other fields.
    int size = 10;
    while (prev.Canvas()->textWidth(rec.NAME) > 350 && size >= 6)
        prev.FontSize(--size);
    prev.TextRectLB(340, 690, y + 10, y + 60, rec.NAME);
    prev.FontSize(10);
    prev.TextRectLB(710, 1040, y + 10, y + 60, rec.KANA);
    prev.TextRectLB(1050, 1150, y + 10, y + 60, SexText(rec.SEX));
    prev.TextRectLB(1150, 1500, y + 10, y + 60, BirthText(rec.BIRTH));
    prev.TextRectLB(1500, 1770, y + 10, y + 60, rec.TEL);
    prev.TextRectLB(1770, 2040, y + 10, y + 60, rec.KEITAI);
    prev.TextRectLB(2040, 2310, y + 10, y + 60, rec.FAX);
    prev.TextRectLB(2310, 2800, y + 10, y + 60, rec.MAIL);
    prev.TextRectLC(150, 300, y + 60, y + 125, rec.POSTCD);
    // The two address parts are joined with no separator.
    prev.TextRectLC(340, 1500, y + 60, y + 125, rec.ADR1 + rec.ADR2);
    prev.TextRectLC(1500, 2800, y + 60, y + 125, rec.BIKO);
    // A pen wider than 1 always draws solid: the separators go back to width 1.
    prev.LineWidth(1);
    prev.LineStyle(Qt::DotLine);
    prev.Line(150, 2800, y + kPatientHeight, y + kPatientHeight);
    // Only the last patient of the whole list gets a solid rule drawn over its dotted one.
    if (index == aryPrn.size() - 1) {
        prev.LineStyle(Qt::SolidLine);
        prev.Line(150, 2800, y + kPatientHeight, y + kPatientHeight);
    }
}

void ShowPatientList(QWidget *owner)
{
    // The window is created on the heap and deleted after the modal run, and the global pointer is
    // then cleared.
    FrmOutKanja = new TFrmOutKanja(owner);
    FrmOutKanja->exec();
    delete FrmOutKanja;
    FrmOutKanja = nullptr;
}
