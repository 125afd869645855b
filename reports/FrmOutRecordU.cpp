#include "FrmOutRecordU.h"
#include "ui_FrmOutRecordU.h"

#include "CommonU.h"
#include "Dialogs.h"
#include "FrmSrcKanjaU.h"
#include "ReportFrame.h"
#include "ShadoLbl.h"
#include "TextTrim.h"
#include "UiHelpers.h"
#include "UntDM.h"
#include "plPrev.h"
#include "plSetPrinter.h"

#include <QShowEvent>

namespace {

const QDate kZeroDate(1899, 12, 30);
const QDate kOpenEnd(2100, 12, 31);

// Page layout in 0.1 mm.
constexpr int kLeft = 120, kRight = 1980;
constexpr int kColumnLines[] = {120, 320, 1340, 1740, 1980};
constexpr int kPageFoot = 2700;
constexpr int kContinuationTop = 200;
constexpr int kRowHeight = 40;
constexpr int kMinRowHeight = 200;

struct CloseOnExit {
    DbQuery &query;
    ~CloseOnExit() { query.close(); }
};

} // namespace

TFrmOutRecord::TFrmOutRecord(QWidget *parent)
    : TFrmOBase(parent)
    , ui(new Ui::TFrmOutRecord)
    , ADOQ(dmMAIN->ADOCPOST)
    , ADOQID(dmMAIN->ADOCPOST)
{
    ui->setupUi(clientArea());
    slblTitle()->setText(QStringLiteral("身体拘束に関する経過観察・再検討　指定期間記録一括出力"));
    addBottomButton(ui->bbtnExec);
    for (TShadowLabel *cell : {ui->ShadowLabel6, ui->ShadowLabel1}) {
        StyleTitleBand(cell);
        QFont font = cell->font();
        font.setPixelSize(12);
        cell->setFont(font);
    }
    ui->nedtID->setMaxIntLength(9);
    ui->nedtID->setLimit(true);
    ui->nedtID->setMin(0);
    ui->nedtID->setMax(999999999);
    ui->nedtID->setZeroVisible(false);
    for (QDateEdit *picker : {ui->dtpFr, ui->dtpTo}) {
        picker->setAttribute(Qt::WA_InputMethodEnabled, false);
        picker->setDate(QDate::currentDate());
    }
    setFixedSize(552, qMax(286, sizeHint().height()));

    plSetPrinter1 = new TplSetPrinter(this);
    plSetPrinter1->setObjectName(QStringLiteral("plSetPrinter1"));
    plPrev1 = new TplPrev(this);
    plPrev1->setObjectName(QStringLiteral("plPrev1"));
    ReportFrame::InitPreview(*plPrev1);

    connect(ui->nedtID, &TNumberEdit::exited, this, &TFrmOutRecord::nedtIDExit);
    connect(ui->sbSrc, &QPushButton::clicked, this, &TFrmOutRecord::sbSrcClick);
    connect(ui->bbtnExec, &QPushButton::clicked, this, &TFrmOutRecord::bbtnExecClick);
}

TFrmOutRecord::~TFrmOutRecord() = default;

void TFrmOutRecord::showEvent(QShowEvent *event)
{
    TFrmOBase::showEvent(event);
    if (!FShown && !event->spontaneous()) {
        FShown = true;
        FormShow();
    }
}

void TFrmOutRecord::FormShow()
{
    InitForm();
}

void TFrmOutRecord::InitForm()
{
    ADOQID.close();
    ADOQID.clear();
    ADOQID.add(QStringLiteral(R"(SELECT * FROM "OVO2"."M_KANJA")"));
    ADOQID.add(QStringLiteral(R"( WHERE "ID" = :ID)"));
    ADOQID.add(QStringLiteral(R"(   AND "ACTKBN" = 1 AND "DELKBN" = 0)"));
    ADOQ.close();

    if (FKNO != 0) {
        CloseOnExit closing{ADOQ};
        ADOQ.clear();
        ADOQ.add(QStringLiteral(R"(SELECT * FROM "OVO2"."D_RESTRAINT")"));
        ADOQ.add(QStringLiteral(R"( WHERE "KNO" = :KNO AND "DELKBN" = 0)"));
        ADOQ.setInteger(QStringLiteral("KNO"), FKNO);
        ADOQ.open();
        if (!ADOQ.isEmpty()) {
            ui->nedtID->setAsInt64(ADOQ.field(QStringLiteral("ID")).asInt64());
            ui->dtpFr->setDate(ADOQ.field(QStringLiteral("STRDATE")).asDate());
            const QDate ended = ADOQ.field(QStringLiteral("ENDDTM")).asDate();
            const QDate planned = ADOQ.field(QStringLiteral("ENDDATE")).asDate();
            ui->dtpTo->setDate(ended != kZeroDate ? ended : planned != kZeroDate ? planned : kOpenEnd);
        }
    } else {
        ui->dtpFr->setDate(QDate::currentDate());
        ui->dtpTo->setDate(QDate::currentDate());
        ui->nedtID->setAsInteger(0);
    }
    ShowPatientName();
    ui->dtpFr->setFocus();
}

void TFrmOutRecord::ShowPatientName()
{
    if (ui->nedtID->asInt64() == 0) {
        ui->lblKNJNM->setText(QStringLiteral("全患者対象"));
        return;
    }
    CloseOnExit closing{ADOQID};
    ADOQID.setInteger(QStringLiteral("ID"), ui->nedtID->asInteger());
    ADOQID.open();
    if (ADOQID.isEmpty()) {
        Dialogs::warning(this, AppTitle, QStringLiteral("存在しない患者番号です。"));
        ui->lblKNJNM->setText(QString());
        return;
    }
    ui->lblKNJNM->setText(ADOQID.field(QStringLiteral("NAME")).asString());
}

void TFrmOutRecord::nedtIDExit()
{
    ShowPatientName();
}

void TFrmOutRecord::sbSrcClick()
{
    int id = 0;
    if (!SearchPatient(this, id))
        return;
    ui->nedtID->setAsInteger(id);
    ShowPatientName();
}

void TFrmOutRecord::bbtnExecClick()
{
    ReportFrame::RunReportAction(
        this, [this] { return LoadCases(); }, QStringLiteral("該当データはありませんでした。"),
        [this] { PrintReport(); });
}

void TFrmOutRecord::SetPeriod()
{
    ADOQ.setText(QStringLiteral("STRDTE"), ui->dtpFr->date().toString(QStringLiteral("yyyyMMdd")));
    ADOQ.setText(QStringLiteral("ENDDTE"), ui->dtpTo->date().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("2359"));
}

qsizetype TFrmOutRecord::LoadCases()
{
    CursorGuard busy;
    CloseOnExit closing{ADOQ};
    ADOQ.clear();
    ADOQ.add(QStringLiteral(R"(SELECT DISTINCT R."KNO", Z."NAME")"));
    ADOQ.add(QStringLiteral(R"(  FROM "OVO2"."D_RESTRAINTREC" R)"));
    ADOQ.add(QStringLiteral(R"( LEFT JOIN "OVO2"."D_RESTRAINT" D ON R."KNO" = D."KNO" AND D."DELKBN" = 0)"));
    ADOQ.add(QStringLiteral(R"( LEFT JOIN "OVO2"."M_KANJA" Z ON D."ID" = Z."ID" AND Z."ACTKBN" = 1 AND Z."DELKBN" = 0)"));
    ADOQ.add(QStringLiteral(R"( WHERE R."DTM" BETWEEN TO_TIMESTAMP(:STRDTE,'YYYYMMDD') AND TO_TIMESTAMP(:ENDDTE,'YYYYMMDDHH24MI'))"));
    ADOQ.add(QStringLiteral(R"(   AND D."DELKBN" = 0)"));
    ADOQ.add(QStringLiteral(R"(   AND R."DELKBN" = 0)"));
    if (ui->cbEnd->isChecked())
        ADOQ.add(QStringLiteral(R"(   AND D."ENDDTM" > TO_TIMESTAMP('18991230','YYYYMMDD'))"));
    const qint64 id = ui->nedtID->asInt64();
    if (id > 0) {
        ADOQ.add(QStringLiteral(R"( AND D."ID" = :ID)"));
        ADOQ.setInt64(QStringLiteral("ID"), id);
    }
    SetPeriod();
    ADOQ.open();

    aryKNO.clear();
    aryKNM.clear();
    for (ADOQ.first(); !ADOQ.eof(); ADOQ.next()) {
        aryKNO << ADOQ.field(QStringLiteral("KNO")).asInteger();
        aryKNM << ReportFrame::NameCut(trimBlanks(ADOQ.field(QStringLiteral("NAME")).asString()));
    }
    return aryKNO.size();
}

void TFrmOutRecord::LoadRecords(int KNO)
{
    CursorGuard busy;
    CloseOnExit closing{ADOQ};
    ADOQ.clear();
    ADOQ.add(QStringLiteral(R"(SELECT D.*, S."JKBN", J."JRIYU" FROM "OVO2"."D_RESTRAINTREC" D)"));
    ADOQ.add(QStringLiteral(R"(  LEFT JOIN "OVO2"."D_RESTRAINT" B ON D."KNO" = B."KNO" AND B."DELKBN" = 0)"));
    ADOQ.add(QStringLiteral(R"(  LEFT JOIN "OVO2"."D_RESTRAINTJOGAI" J ON D."KNO" = J."KNO" AND date_trunc('day',D."DTM") = J."DTE")"));
    ADOQ.add(QStringLiteral(R"(  LEFT JOIN "OVO2"."D_SANTEI" S ON B."ID" = S."ID")"));
    ADOQ.add(QStringLiteral(R"(  AND TO_CHAR(D."DTM",'YYYYMMDD') = TO_CHAR(S."DTE",'YYYYMMDD'))"));
    ADOQ.add(QStringLiteral(R"( WHERE D."KNO" = :KNO)"));
    ADOQ.add(QStringLiteral(R"(   AND D."DELKBN" = 0)"));
    if (ui->cbOnlyrec->isChecked()) {
        ADOQ.add(QStringLiteral(R"( AND D."DTM" BETWEEN TO_TIMESTAMP(:STRDTE,'YYYYMMDD') AND TO_TIMESTAMP(:ENDDTE,'YYYYMMDDHH24MI'))"));
        SetPeriod();
    }
    ADOQ.add(QStringLiteral(R"( ORDER BY D."DTM")"));
    ADOQ.setInteger(QStringLiteral("KNO"), KNO);
    ADOQ.open();

    aryData.clear();
    for (ADOQ.first(); !ADOQ.eof(); ADOQ.next()) {
        TrecData rec;
        rec.RNO = ADOQ.field(QStringLiteral("RNO")).asInteger();
        rec.DTM = ADOQ.field(QStringLiteral("DTM")).asDateTime();
        rec.KENTO = ADOQ.field(QStringLiteral("KENTO")).asString();
        rec.MEMBER = ReportFrame::AnsiCut(ADOQ.field(QStringLiteral("MEMBER")).asString(), 255);
        rec.RECTANTO = ReportFrame::AnsiCut(ADOQ.field(QStringLiteral("RECTANTO")).asString(), 255);
        const int reason = ADOQ.field(QStringLiteral("JRIYU")).asInteger();
        rec.JOGAI = reason == 1 || reason == 2 ? 1 : 0;
        rec.NODAY = reason == 1 ? 1 : 0;
        rec.JRIYU1 = reason == 2 ? 1 : 0;
        rec.JRIYU2 = ADOQ.field(QStringLiteral("JKBN")).asInteger();
        aryData << rec;
    }
}

void TFrmOutRecord::PrintPageNumber(int page)
{
    plPrev1->TextOutRB(kRight, 195, QString::number(page) + QStringLiteral(" 頁"));
}

void TFrmOutRecord::PrintReport()
{
    ReportFrame::SetupPrinter(*plSetPrinter1, *plPrev1, poPortrait, QStringLiteral("経過観察・再検討記録"));
    TplPrev &prev = *plPrev1;
    const auto columnLines = [&prev](int top, int bottom) {
        for (const int x : kColumnLines)
            prev.Line(x, x, top, bottom);
    };
    ReportFrame::RunDocument(prev, [&] {
        for (qsizetype c = 0; c < aryKNO.size(); ++c) {
            if (c > 0)
                prev.NewPage();
            LoadRecords(aryKNO.at(c));
            int page = 1;
            prev.LineWidth(1);

            // First-page heading of the case.
            prev.RectLine(kLeft, kRight, 200, 420);
            prev.RectLine(300, 1800, 250, 320);
            prev.FontSize(9);
            prev.TextOutLB(kLeft, 195, QStringLiteral("管理№：") + QString::number(aryKNO.at(c)));
            prev.FontSize(16);
            prev.TextRectCC(300, 1800, 250, 320, QStringLiteral("緊急やむを得ない身体拘束に関する経過観察・再検討記録"));
            prev.FontSize(14);
            prev.TextOutRB(1900, 400, aryKNM.at(c) + QStringLiteral(" 様"));
            prev.FontSize(12);
            prev.TextRectCC(120, 320, 420, 500, QStringLiteral("日時"));
            prev.TextRectCC(320, 1340, 420, 500, QStringLiteral("日々の心身の状態等の観察・再検討結果"));
            prev.TextRectCC(1340, 1740, 420, 500, QStringLiteral("カンファレンス参加者"));
            prev.TextRectCC(1740, 1980, 420, 500, QStringLiteral("記録者"));
            columnLines(420, 500);
            prev.Line(kLeft, kRight, 500, 500);
            PrintPageNumber(page);

            prev.FontSize(10);
            int T = 500;
            for (const TrecData &rec : std::as_const(aryData)) {
                if (T > kPageFoot) {
                    prev.NewPage();
                    ++page;
                    prev.Line(kLeft, kRight, kContinuationTop, kContinuationTop);
                    PrintPageNumber(page);
                    T = kContinuationTop;
                }
                // The date column; each mark keeps its line when those above it are absent.
                prev.TextRectLT(130, 320, T, T + 40, rec.DTM.toString(QStringLiteral("yyyy/M/d")));
                const QString time = rec.DTM.toString(QStringLiteral("hh:mm"));
                if (time != QStringLiteral("00:00"))
                    prev.TextRectLT(130, 320, T + 40, T + 80, time);
                if (rec.NODAY == 1)
                    prev.TextRectLT(130, 320, T + 80, T + 120, QStringLiteral("(拘束なし)"));
                if (rec.JRIYU1 == 1)
                    prev.TextRectLT(130, 320, T + 120, T + 160, QStringLiteral("(ｱｲｳ該当)"));
                if (rec.JRIYU2 == 1)
                    prev.TextRectLT(130, 320, T + 160, T + 200, QStringLiteral("(除外算定)"));

                QStringList kento = ReportFrame::TextLines(rec.KENTO);
                QStringList member = ReportFrame::TextLines(rec.MEMBER);
                QStringList tanto = ReportFrame::TextLines(rec.RECTANTO);
                int B = T;
                while (!kento.isEmpty() || !member.isEmpty() || !tanto.isEmpty()) {
                    const int b1 = prev.StringListOut(kento, {}, 330, 1330, T, kPageFoot, kRowHeight, 2);
                    const int b2 = prev.StringListOut(member, {}, 1350, 1730, T, kPageFoot, kRowHeight, 2);
                    const int b3 = prev.StringListOut(tanto, {}, 1745, 1975, T, kPageFoot, kRowHeight, 2);
                    B = std::max({b1, b2, b3});
                    if (kento.isEmpty() && member.isEmpty() && tanto.isEmpty())
                        break;
                    // The row goes on at the head of the next page, without closing lines.
                    columnLines(T, B);
                    prev.NewPage();
                    ++page;
                    PrintPageNumber(page);
                    T = B = kContinuationTop;
                }
                if (B - T < kMinRowHeight)
                    B = T + kMinRowHeight;
                columnLines(T, B);
                prev.Line(kLeft, kRight, B, B);
                T = B;
            }
        }
    });
}

void OpenReviewRecordReport(QWidget *owner, int KNO)
{
    TFrmOutRecord window(owner);
    window.set_KNO(KNO);
    window.exec();
}
