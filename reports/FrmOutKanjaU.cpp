#include "FrmOutKanjaU.h"
#include "ui_FrmOutKanjaU.h"

#include "CommonU.h"
#include "Dialogs.h"
#include "JapaneseEra.h"
#include "ReportFrame.h"
#include "SearchText.h"
#include "Session.h"
#include "ShadoLbl.h"
#include "TextTrim.h"
#include "UiHelpers.h"
#include "UntDM.h"
#include "plPrev.h"
#include "plSetPrinter.h"

#include <QButtonGroup>
#include <QShowEvent>

TFrmOutKanja *FrmOutKanja = nullptr;

namespace {

const QDate kZeroDate(1899, 12, 30);
constexpr int kPatientsPerPage = 11;
constexpr int kFirstTop = 425;
constexpr int kPatientHeight = 135;

// Items of the order group.
enum { ById = 0, ByKana = 1, ByAddress = 2, ByPostCode = 3, ByTelephone = 4 };

QString SexText(int sex)
{
    switch (sex) {
    case 0: return QStringLiteral("男性");
    case 1: return QStringLiteral("女性");
    default: return QString();
    }
}

} // namespace

QString TFrmOutKanja::QuoteCsvText(const QString &text)
{
    QString cleaned = text;
    cleaned.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    return ReportFrame::CsvQuoted(cleaned);
}

TFrmOutKanja::TFrmOutKanja(QWidget *parent)
    : TFrmOBaseDlg(parent)
    , ui(new Ui::TFrmOutKanja)
    , rdgNarabi(new QButtonGroup(this))
    , ADOQ(session().dmMAIN->ADOCPOST)
    , svdCsv(TFileDialog::Save)
{
    ui->setupUi(clientArea());
    slblTitle()->setText(QStringLiteral("患者情報　出力"));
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
    rdgNarabi->addButton(ui->rbNarabi0, ById);
    rdgNarabi->addButton(ui->rbNarabi1, ByKana);
    rdgNarabi->addButton(ui->rbNarabi2, ByAddress);
    rdgNarabi->addButton(ui->rbNarabi3, ByPostCode);
    rdgNarabi->addButton(ui->rbNarabi4, ByTelephone);
    setFixedSize(448, qMax(419, sizeHint().height()));

    plSetPrinter1 = new TplSetPrinter(this);
    plSetPrinter1->setObjectName(QStringLiteral("plSetPrinter1"));
    plPrev1 = new TplPrev(this);
    plPrev1->setObjectName(QStringLiteral("plPrev1"));
    ReportFrame::InitPreview(*plPrev1);

    svdCsv.FileName = QStringLiteral("患者情報CSV.csv");
    svdCsv.Filter = QStringLiteral("患者情報CSV (*.csv)|*.csv");
    svdCsv.OverwritePrompt = true;

    connect(ui->bbtnCSV, &QPushButton::clicked, this, &TFrmOutKanja::bbtnCSVClick);
    connect(ui->bbtnPrint, &QPushButton::clicked, this, &TFrmOutKanja::bbtnPrintClick);
    connect(ui->bbtnClose, &QPushButton::clicked, this, &TFrmOutKanja::bbtnCloseClick);
}

TFrmOutKanja::~TFrmOutKanja() = default;

void TFrmOutKanja::showEvent(QShowEvent *event)
{
    TFrmOBaseDlg::showEvent(event);
    if (!FShown && !event->spontaneous()) {
        FShown = true;
        FormShow();
    }
}

void TFrmOutKanja::FormShow()
{
    InitForm();
}

void TFrmOutKanja::InitForm()
{
    ADOQ.close();
    ADOQ.clear();
    ui->nedtIDFr->setAsInteger(0);
    ui->nedtIDTo->setAsInteger(0);
    for (QLineEdit *edit : {ui->edtName, ui->edtAdr, ui->edtPost, ui->edtTEL})
        edit->clear();
    ui->rbNarabi0->setChecked(true);
    ui->nedtIDFr->setFocus();
}

void TFrmOutKanja::bbtnCSVClick()
{
    OutputCsv();
}

void TFrmOutKanja::bbtnPrintClick()
{
    PrintList();
}

void TFrmOutKanja::bbtnCloseClick()
{
    reject();
}

void TFrmOutKanja::LoadPatients()
{
    CursorGuard busy;
    aryPrn.clear();
    ADOQ.clear();
    ADOQ.add(QStringLiteral("SELECT * "));
    ADOQ.add(QStringLiteral(R"( FROM "OVO2"."M_KANJA")"));
    ADOQ.add(QStringLiteral(R"( WHERE "ACTKBN" = 1 AND "DELKBN" = 0)"));
    // The edits take ten digits, more than the integer column holds: compared as bigint, a
    // number beyond it selects nothing or everything instead of failing.
    if (ui->nedtIDFr->asInt64() != 0) {
        ADOQ.add(QStringLiteral(R"( AND "ID" >= CAST(:IDFr AS bigint))"));
        ADOQ.setInt64(QStringLiteral("IDFr"), ui->nedtIDFr->asInt64());
    }
    if (ui->nedtIDTo->asInt64() != 0) {
        ADOQ.add(QStringLiteral(R"( AND "ID" <= CAST(:IDTo AS bigint) )"));
        ADOQ.setInt64(QStringLiteral("IDTo"), ui->nedtIDTo->asInt64());
    }
    // Typed texts match anywhere; they reach the server as bound patterns.
    const QString kana = trimBlanks(ui->edtName->text());
    if (!kana.isEmpty()) {
        ADOQ.add(QStringLiteral(R"( AND normalize("KANA", NFKC) LIKE :KANA)"));
        ADOQ.setText(QStringLiteral("KANA"), likeContainsKana(kana));
    }
    const QString address = trimBlanks(ui->edtAdr->text());
    if (!address.isEmpty()) {
        ADOQ.add(QStringLiteral(R"( AND (COALESCE("ADR1",'') || COALESCE("ADR2",'')) LIKE :ADR)"));
        ADOQ.setText(QStringLiteral("ADR"), likeContains(address));
    }
    const QString post = trimBlanks(ui->edtPost->text());
    if (!post.isEmpty()) {
        ADOQ.add(QStringLiteral(R"( AND "POSTCD" LIKE :POSTCD)"));
        ADOQ.setText(QStringLiteral("POSTCD"), likeContains(post));
    }
    const QString tel = trimBlanks(ui->edtTEL->text());
    if (!tel.isEmpty()) {
        ADOQ.add(QStringLiteral(R"( AND (("TEL" LIKE :TEL1))"));
        ADOQ.add(QStringLiteral(R"(  OR ("KEITAI" LIKE :TEL2)))"));
        ADOQ.setText(QStringLiteral("TEL1"), likeContains(tel));
        ADOQ.setText(QStringLiteral("TEL2"), likeContains(tel));
    }
    switch (rdgNarabi->checkedId()) {
    case ByKana: ADOQ.add(QStringLiteral(R"( ORDER BY "KANA","ID")")); break;
    case ByAddress: ADOQ.add(QStringLiteral(R"( ORDER BY "ADR1","ADR2")")); break;
    case ByPostCode: ADOQ.add(QStringLiteral(R"( ORDER BY "POSTCD","ID")")); break;
    case ByTelephone: ADOQ.add(QStringLiteral(R"( ORDER BY "TEL","ID")")); break;
    default: ADOQ.add(QStringLiteral(R"( ORDER BY "ID")")); break;
    }
    ADOQ.open();
    aryPrn.reserve(ADOQ.recordCount());
    for (ADOQ.first(); !ADOQ.eof(); ADOQ.next()) {
        recPrn rec;
        rec.ID = ADOQ.field(QStringLiteral("ID")).asString();
        rec.NAME = ADOQ.field(QStringLiteral("NAME")).asString();
        rec.KANA = ADOQ.field(QStringLiteral("KANA")).asString();
        rec.SEX = ADOQ.field(QStringLiteral("SEX")).asInteger();
        rec.SEXNM = SexText(rec.SEX);
        const DbField birth = ADOQ.field(QStringLiteral("BIRTH"));
        if (!birth.isNull() && birth.asDate() != kZeroDate) {
            rec.BIRTH = birth.asDate();
            rec.BIRTHNM = JapaneseEra::format(rec.BIRTH, QStringLiteral(R"(yyyy"("ge")."mm"."dd"生")"));
        }
        rec.POSTCD = ADOQ.field(QStringLiteral("POSTCD")).asString();
        rec.ADR1 = ADOQ.field(QStringLiteral("ADR1")).asString();
        rec.ADR2 = ADOQ.field(QStringLiteral("ADR2")).asString();
        rec.TEL = ADOQ.field(QStringLiteral("TEL")).asString();
        rec.KEITAI = ADOQ.field(QStringLiteral("KEITAI")).asString();
        rec.FAX = ADOQ.field(QStringLiteral("FAX")).asString();
        rec.MAIL = ADOQ.field(QStringLiteral("MAIL")).asString();
        rec.BIKO = ADOQ.field(QStringLiteral("BIKO")).asString();
        aryPrn << rec;
    }
    ADOQ.close();
}

void TFrmOutKanja::OutputCsv()
{
    LoadPatients();
    if (aryPrn.isEmpty()) {
        Dialogs::information(this, AppTitle, QStringLiteral("CSV出力対象データがありません。"));
        ui->nedtIDFr->setFocus();
        return;
    }
    using ReportFrame::CsvQuoted;
    ReportFrame::WriteCsv(
        this, svdCsv, ReportFrame::ChooseFile::BeforeLines,
        [this](QStringList &lines) {
            lines << QStringLiteral(R"("患者ID","患者氏名","患者カナ氏名","生年月日","性別","性別区分","郵便番号","住所１","住所２")")
                         + QStringLiteral(R"(,"電話番号","携帯番号","ＦＡＸ","ＭＡＩＬ","備考")");
            for (const recPrn &rec : std::as_const(aryPrn)) {
                lines << QStringList{rec.ID,
                                     QuoteCsvText(rec.NAME),
                                     QuoteCsvText(rec.KANA),
                                     rec.BIRTH.isValid() ? rec.BIRTH.toString(QStringLiteral("yyyy/MM/dd")) : QString(),
                                     CsvQuoted(rec.SEXNM),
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
        },
        QStringLiteral("正常に出力しました。"));
}

QString TFrmOutKanja::ConditionLine() const
{
    QString line = QStringLiteral("条件：");
    const qint64 from = ui->nedtIDFr->asInt64();
    const qint64 to = ui->nedtIDTo->asInt64();
    if (from != 0 || to != 0)
        line += QStringLiteral("　　ID：") + QString::number(from) + QStringLiteral(" ～ ") + QString::number(to);
    const QString kana = trimBlanks(ui->edtName->text());
    if (!kana.isEmpty())
        line += QStringLiteral("　　氏名：") + kana;
    const QString address = trimBlanks(ui->edtAdr->text());
    if (!address.isEmpty())
        line += QStringLiteral("　　住所：") + address;
    const QString post = trimBlanks(ui->edtPost->text());
    if (!post.isEmpty())
        line += QStringLiteral("　　〒：") + post;
    const QString tel = trimBlanks(ui->edtTEL->text());
    if (!tel.isEmpty())
        line += QStringLiteral("　　TEL：") + tel;
    return line;
}

void TFrmOutKanja::PrintPageHeader(int page)
{
    TplPrev &prev = *plPrev1;
    prev.FontName(QStringLiteral("ＭＳ Ｐ明朝"));
    prev.FontSize(14);
    prev.TextOutCB(1450, 200, QStringLiteral(" 患 者 情 報 一 覧"));
    prev.FontSize(12);
    prev.TextOutLT(150, 210, ConditionLine());
    prev.LineWidth(2);
    prev.LineStyle(Qt::SolidLine);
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
    prev.TextOutLB(150, 2000, sdate.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
    prev.TextOutRB(2800, 2000, QString::number(page) + QStringLiteral("頁"));
}

void TFrmOutKanja::PrintList()
{
    LoadPatients();
    if (aryPrn.isEmpty()) {
        Dialogs::information(this, AppTitle, QStringLiteral("印刷対象データがありません。"));
        ui->nedtIDFr->setFocus();
        return;
    }
    if (!ReportFrame::AskToRun(this, QStringLiteral("印刷します。\r\nよろしいですか？")))
        return;
    sdate = GetServerDateTime();
    ReportFrame::SetupPrinter(*plSetPrinter1, *plPrev1, poLandscape, QStringLiteral("患者情報出力"));
    TplPrev &prev = *plPrev1;
    ReportFrame::RunDocument(prev, [&] {
        for (qsizetype i = 0; i < aryPrn.size(); ++i) {
            const int onPage = int(i % kPatientsPerPage);
            if (onPage == 0) {
                if (i > 0)
                    prev.NewPage();
                PrintPageHeader(int(i / kPatientsPerPage) + 1);
            }
            const recPrn &rec = aryPrn.at(i);
            const int y = kFirstTop + onPage * kPatientHeight;
            prev.FontSize(10);
            prev.TextRectRB(150, 290, y + 10, y + 60, rec.ID);
            int size = 10;
            while (prev.Canvas()->textWidth(rec.NAME) > 350 && size >= 6)
                prev.FontSize(--size);
            prev.TextRectLB(340, 690, y + 10, y + 60, rec.NAME);
            prev.FontSize(10);
            prev.TextRectLB(710, 1040, y + 10, y + 60, rec.KANA);
            prev.TextRectLB(1050, 1150, y + 10, y + 60, rec.SEXNM);
            prev.TextRectLB(1150, 1500, y + 10, y + 60, rec.BIRTHNM);
            prev.TextRectLB(1500, 1770, y + 10, y + 60, rec.TEL);
            prev.TextRectLB(1770, 2040, y + 10, y + 60, rec.KEITAI);
            prev.TextRectLB(2040, 2310, y + 10, y + 60, rec.FAX);
            prev.TextRectLB(2310, 2800, y + 10, y + 60, rec.MAIL);
            prev.TextRectLC(150, 300, y + 60, y + 125, rec.POSTCD);
            prev.TextRectLC(340, 1500, y + 60, y + 125, rec.ADR1 + rec.ADR2);
            prev.TextRectLC(1500, 2800, y + 60, y + 125, rec.BIKO);
            // A pen wider than 1 always draws solid: the separators go back to width 1.
            prev.LineWidth(1);
            prev.LineStyle(Qt::DotLine);
            prev.Line(150, 2800, y + kPatientHeight, y + kPatientHeight);
            if (i == aryPrn.size() - 1) {
                prev.LineStyle(Qt::SolidLine);
                prev.Line(150, 2800, y + kPatientHeight, y + kPatientHeight);
            }
        }
    });
}

void ShowPatientList(QWidget *owner)
{
    FrmOutKanja = new TFrmOutKanja(owner);
    FrmOutKanja->exec();
    delete FrmOutKanja;
    FrmOutKanja = nullptr;
}
