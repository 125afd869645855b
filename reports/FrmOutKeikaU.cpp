#include "FrmOutKeikaU.h"
#include "ui_FrmOutKeikaU.h"

#include "CommonU.h"
#include "JapaneseEra.h"
#include "ReportFrame.h"
#include "Session.h"
#include "TextTrim.h"
#include "UiHelpers.h"
#include "UntDM.h"
#include "plPrev.h"
#include "plSetPrinter.h"

#include <QShowEvent>

namespace {

const QDate kZeroDate(1899, 12, 30);
const QString kIniSection = QStringLiteral("OUTKEIKA");
const QColor kGrey(0xC0, 0xC0, 0xC0);

// Page layout in 0.1 mm.
constexpr int kLeft = 120, kRight = 2020;
constexpr int kPageTop = 150;
constexpr int kRowHeight = 40;

QString hourText(int hour)
{
    return QStringLiteral(" ") + QString::number(hour) + QStringLiteral("時");
}

bool isZero(const QDateTime &value)
{
    return !value.isValid() || value.date() == kZeroDate;
}

} // namespace

// What sets the space-saving layout apart from the normal one.
struct TFrmOutKeika::Layout {
    bool eco = false;
    int headRow1 = 210, headRow2 = 270; // case heading rows below 150
    int firstBlock = 310;
    int rowHeight = 60;
    int limit = 2820;      // a block part that starts lower goes to the next page
    int stateLimit = 2820; // the same for the state heading
    int flowLimit = 2820;
};

TFrmOutKeika::TFrmOutKeika(QWidget *parent)
    : TFrmOBase(parent)
    , ui(new Ui::TFrmOutKeika)
    , ADOQ(session().dmMAIN->ADOCPOST)
    , ADOQID(session().dmMAIN->ADOCPOST)
    , svdCsv(TFileDialog::Save)
{
    ui->setupUi(clientArea());
    slblTitle()->setText(QStringLiteral("身体拘束経過記録　指定期間記録一括出力"));
    addBottomButton(ui->bbtnCsv);
    addBottomButton(ui->bbtnExec);
    RecordReportSelection::SetUpControls(selection(), {ui->ShadowLabel6, ui->ShadowLabel1});
    setFixedSize(552, qMax(286, sizeHint().height()));

    plSetPrinter1 = new TplSetPrinter(this);
    plSetPrinter1->setObjectName(QStringLiteral("plSetPrinter1"));
    plPrev1 = new TplPrev(this);
    plPrev1->setObjectName(QStringLiteral("plPrev1"));
    ReportFrame::InitPreview(*plPrev1);

    svdCsv.FileName = QStringLiteral("経過記録CSV.Csv");
    svdCsv.Filter = QStringLiteral("経過記録CSV (*.csv)|*.csv");
    svdCsv.OverwritePrompt = true;

    connect(ui->nedtID, &TNumberEdit::exited, this, &TFrmOutKeika::nedtIDExit);
    connect(ui->sbSrc, &QPushButton::clicked, this, &TFrmOutKeika::sbSrcClick);
    connect(ui->bbtnExec, &QPushButton::clicked, this, &TFrmOutKeika::bbtnExecClick);
    connect(ui->bbtnCsv, &QPushButton::clicked, this, &TFrmOutKeika::bbtnCsvClick);
}

TFrmOutKeika::~TFrmOutKeika() = default;

RecordReportSelection::Controls TFrmOutKeika::selection() const
{
    return {ui->nedtID, ui->lblKNJNM, ui->dtpFr, ui->dtpTo, ui->cbEnd, ui->cbOnlyrec};
}

void TFrmOutKeika::showEvent(QShowEvent *event)
{
    TFrmOBase::showEvent(event);
    if (!FShown && !event->spontaneous()) {
        FShown = true;
        FormShow();
    }
}

void TFrmOutKeika::done(int result)
{
    FormClose();
    TFrmOBase::done(result);
}

void TFrmOutKeika::FormShow()
{
    InitForm();
}

void TFrmOutKeika::FormClose()
{
    WriteIniInteger(kIniSection, QStringLiteral("END"), ui->cbEnd->isChecked() ? 1 : 0);
    WriteIniInteger(kIniSection, QStringLiteral("ONLY"), ui->cbOnlyrec->isChecked() ? 1 : 0);
    WriteIniInteger(kIniSection, QStringLiteral("ECO"), ui->cbECO->isChecked() ? 1 : 0);
}

void TFrmOutKeika::InitForm()
{
    RecordReportSelection::PreparePatientQuery(ADOQID);
    RecordReportSelection::Preset(this, selection(), ADOQ, ADOQID, FKNO);

    const auto readOption = [](const QString &key, QCheckBox *box) {
        int value = 0;
        if (ReadIniInteger(kIniSection, key, value))
            box->setChecked(value == 1);
    };
    readOption(QStringLiteral("END"), ui->cbEnd);
    readOption(QStringLiteral("ONLY"), ui->cbOnlyrec);
    readOption(QStringLiteral("ECO"), ui->cbECO);
}

void TFrmOutKeika::ShowPatientName()
{
    RecordReportSelection::ShowPatientName(this, selection(), ADOQID);
}

void TFrmOutKeika::nedtIDExit()
{
    ShowPatientName();
}

void TFrmOutKeika::sbSrcClick()
{
    RecordReportSelection::SearchPatient(this, selection(), ADOQID);
}

QString TFrmOutKeika::GetItemName(int group, int item) const
{
    return FItemNames.value({group, item});
}

int TFrmOutKeika::ItemColumns(int group) const
{
    int count = 0;
    while (FItemNames.contains({group, (count + 1) * 10}))
        ++count;
    return count;
}

void TFrmOutKeika::bbtnExecClick()
{
    ReportFrame::RunReportAction(
        this, [this] { return LoadCases(); }, QStringLiteral("該当データはありませんでした。"), [this] {
            if (ui->cbECO->isChecked())
                PrintReportEco();
            else
                PrintReport();
        });
}

void TFrmOutKeika::bbtnCsvClick()
{
    ReportFrame::RunReportAction(
        this, [this] { return LoadCases(); }, QStringLiteral("該当データはありませんでした。"), [this] { OutputCsv(); });
}

qsizetype TFrmOutKeika::LoadCases()
{
    CursorGuard busy;
    const TRecordReportFilter filter = RecordReportSelection::Filter(selection());
    aryBase = RecordReportStore::ReadCases(session().dmMAIN->ADOCPOST, TRecordTable::Progress, filter);
    aryData = RecordReportStore::ReadProgressRecords(session().dmMAIN->ADOCPOST, filter, aryBase);
    FItemNames = aryBase.isEmpty() ? TItemNames() : RecordReportStore::ReadItemNames(session().dmMAIN->ADOCPOST);
    return aryBase.size();
}

void TFrmOutKeika::PrintReport()
{
    PrintDocument(Layout{});
}

void TFrmOutKeika::PrintReportEco()
{
    Layout eco;
    eco.eco = true;
    eco.headRow1 = 200;
    eco.headRow2 = 250;
    eco.firstBlock = 280;
    eco.rowHeight = 50;
    eco.limit = 2840;
    eco.flowLimit = 2880;
    PrintDocument(eco);
}

void TFrmOutKeika::PrintDocument(const Layout &L)
{
    ReportFrame::SetupPrinter(*plSetPrinter1, *plPrev1, poPortrait, QStringLiteral("身体拘束経過記録"));
    TplPrev &prev = *plPrev1;
    const int rh = L.rowHeight;
    int page = 1;

    const auto printPageNumber = [&] {
        prev.FontSize(9);
        prev.TextOutRB(kRight, 145, QString::number(page) + QStringLiteral(" 頁"));
        prev.FontSize(10);
        prev.BrushColor(kGrey);
    };
    const auto sideLines = [&](int top, int bottom) {
        prev.Line(kLeft, kLeft, top, bottom);
        prev.Line(kRight, kRight, top, bottom);
    };
    // A part of a block that would start below limit starts on the next page.
    const auto checkBreak = [&](int &y, int limit) {
        if (y <= limit)
            return;
        prev.NewPage();
        ++page;
        prev.Line(kLeft, kRight, kPageTop, kPageTop);
        printPageNumber();
        y = kPageTop;
    };
    const auto continuePage = [&] {
        prev.NewPage();
        ++page;
        printPageNumber();
    };
    // Flows the lines from top, going on at the head of further pages; top ends as the top of
    // the section's last page part. Returns the flow's end. A flow that would start at or
    // below the limit (under a heading just above it) starts on the next page.
    const auto flow = [&](QStringList lines, int &top) {
        if (!lines.isEmpty() && top >= L.flowLimit) {
            continuePage();
            top = kPageTop;
        }
        int bottom = top;
        while (!lines.isEmpty()) {
            bottom = prev.StringListOut(lines, {}, 125, 2015, top, L.flowLimit, kRowHeight, 2);
            if (lines.isEmpty())
                break;
            sideLines(top, bottom);
            continuePage();
            top = bottom = kPageTop;
        }
        return bottom;
    };
    // A flowed section; empty ones keep a fixed height. Returns its bottom.
    const auto flowSection = [&](const QStringList &lines, int top, int emptyHeight) {
        int bottom;
        if (lines.isEmpty()) {
            bottom = top + emptyHeight;
        } else {
            bottom = flow(lines, top);
            if (!L.eco)
                bottom += 40;
        }
        sideLines(top, bottom);
        return bottom;
    };
    // One line of text in a box, at the largest size from 10 pt down to 6 pt that fits its
    // width; at 5 pt, clipped, when none does.
    const auto fitted = [&](int x1, int x2, int y1, int y2, const QString &text) {
        ReportFrame::FitFontSize(prev, text, x2 - x1, 10, 5, 1);
        prev.TextRectLC(x1, x2, y1, y2, text);
        prev.FontSize(10);
    };
    const auto greyBand = [&](int y, const QString &title, bool centred) {
        prev.Rectangle(kLeft, kRight, y, y + rh);
        sideLines(y, y + rh);
        prev.Line(kLeft, kRight, y + rh, y + rh);
        if (centred)
            prev.TextRectCC(kLeft, kRight, y, y + rh, title);
        else
            prev.TextRectLC(130, kRight, y, y + rh, title);
    };
    const auto itemLine = [&](int group, const QVector<int> &items) {
        QStringList names;
        for (int n = 0; n < items.size(); ++n)
            if (items.at(n) > 0)
                names << GetItemName(group, (n + 1) * 10);
        return names.join(u'/');
    };
    const auto groupBox = [&](int &y, int group, const QString &title, const QVector<int> &items,
                              const QString &note) {
        checkBreak(y, L.limit);
        const bool noteLine = !L.eco || !trimBlanks(note).isEmpty();
        const int h = noteLine ? 2 * rh : rh;
        prev.Rectangle(kLeft, 520, y, y + h);
        prev.TextRectLC(130, 520, y, y + rh, title);
        for (const int x : {kLeft, 520, kRight})
            prev.Line(x, x, y, y + h);
        prev.Line(kLeft, kRight, y + h, y + h);
        fitted(525, 2015, y, y + rh, itemLine(group, items));
        if (noteLine)
            fitted(525, 2015, y + rh, y + 2 * rh, note);
        y += h;
    };

    const auto heading = [&](const TrecBase &base) {
        const int r1 = L.headRow1, r2 = L.headRow2;
        prev.FontSize(12);
        prev.TextOutLB(kLeft, 145, QStringLiteral("身体拘束経過記録"));
        prev.Rectangle(120, 330, kPageTop, r1);
        prev.Rectangle(610, 740, kPageTop, r1);
        prev.Rectangle(1180, 1310, kPageTop, r1);
        prev.Rectangle(1450, 1590, kPageTop, r2);
        prev.Rectangle(120, 610, r1, r2);
        prev.RectLine(kLeft, kRight, kPageTop, r2);
        for (const int x : {330, 740, 1180, 1310})
            prev.Line(x, x, kPageTop, r1);
        for (const int x : {610, 1450, 1590})
            prev.Line(x, x, kPageTop, r2);
        prev.Line(kLeft, kRight, r1, r1);
        prev.FontSize(10);
        prev.TextRectCC(150, 330, kPageTop, r1, QStringLiteral("患者番号"));
        prev.TextRectCC(610, 740, kPageTop, r1, QStringLiteral("氏名"));
        prev.TextRectCC(1180, 1310, kPageTop, r1, QStringLiteral("性別"));
        prev.TextRectCC(1450, 1590, kPageTop, r1, QStringLiteral("年齢"));
        prev.TextRectCC(150, 610, r1, r2, QStringLiteral("拘束開始及び解除の予定"));
        prev.TextRectCC(1450, 1590, r1, r2, QStringLiteral("解除"));
        prev.TextRectRC(330, 600, kPageTop, r1, QString::number(base.ID));
        // A patient without a current row has nothing to tell but the number.
        if (base.KANJA) {
            prev.TextRectLC(745, 1180, kPageTop, r1, base.KNM);
            prev.TextRectCC(1310, 1450, kPageTop, r1, base.SEX == 0 ? QStringLiteral("男性") : QStringLiteral("女性"));
            prev.TextRectRC(1590, 1690, kPageTop, r1, QString::number(CalcAge(base.BIRTH, base.STRDATE)));
            prev.TextRectCC(1690, kRight, kPageTop, r1, JapaneseEra::format(base.BIRTH.date(), QStringLiteral("(ge.m.d生)")));
        }

        QString period = base.STRDATE.toString(QStringLiteral("yyyy/M/d"));
        if (base.STRTIME > -1)
            period += hourText(base.STRTIME);
        if (!isZero(base.ENDDATE)) {
            period += QStringLiteral(" ～ ") + base.ENDDATE.toString(QStringLiteral("yyyy/M/d"));
            if (base.ENDTIME > -1)
                period += hourText(base.ENDTIME);
        } else if (L.eco) {
            period += QStringLiteral(" ～ ");
        }
        prev.TextRectCC(610, 1450, r1, r2, period);
        if (!isZero(base.ENDDTM))
            prev.TextRectCC(1590, kRight, r1, r2, base.ENDDTM.toString(QStringLiteral("yyyy/M/d hh:mm")));
        printPageNumber();
    };

    const auto block = [&](const TrecData &rec, int T) {
        if (L.eco)
            prev.FontSize(10);
        checkBreak(T, L.limit);
        // Header row and the grey band under it.
        prev.Rectangle(120, 330, T, T + rh);
        prev.Rectangle(900, 1080, T, T + rh);
        prev.Rectangle(1590, 1790, T, T + rh);
        prev.Rectangle(kLeft, kRight, T + rh, T + 2 * rh);
        prev.RectLine(kLeft, kRight, T, T + 2 * rh);
        for (const int x : {330, 900, 1080, 1590, 1790})
            prev.Line(x, x, T, T + rh);
        prev.Line(kLeft, kRight, T + rh, T + rh);
        prev.TextRectCC(120, 330, T, T + rh, QStringLiteral("記録日時"));
        prev.FontSize(11);
        prev.TextRectLC(335, 900, T, T + rh, rec.DTM.toString(QStringLiteral("yyyy年M月d日 hh:mm")));
        prev.FontSize(10);
        prev.TextRectCC(900, 1080, T, T + rh, QStringLiteral("記録者"));
        prev.TextRectLC(1085, 1590, T, T + rh, rec.RECTANTO);
        prev.TextRectCC(1590, 1790, T, T + rh, QStringLiteral("身体拘束"));
        if (rec.NODAY == 1)
            prev.TextRectCC(1790, kRight, T, T + rh, QStringLiteral("拘束なし"));
        else if (rec.JRIYU1 == 1)
            prev.TextRectCC(1790, kRight, T, T + rh, QStringLiteral("ｱｲｳ該当"));

        const int emptyText = L.eco ? 40 : 80;
        int H = T + rh;
        checkBreak(H, L.stateLimit);
        greyBand(H, QStringLiteral("心身の状況"), !L.eco);
        const QStringList state = trimBlanks(rec.MBTEXT).isEmpty() ? QStringList() : ReportFrame::TextLines(rec.MBTEXT);
        int Y = flowSection(state, H + rh, emptyText);

        checkBreak(Y, L.limit);
        greyBand(Y, QStringLiteral("経過記録"), !L.eco);
        const QStringList progress = trimBlanks(rec.RECTEXT).isEmpty() ? QStringList() : ReportFrame::TextLines(rec.RECTEXT);
        Y = flowSection(progress, Y + rh, emptyText);
        prev.Line(kLeft, kRight, Y, Y);

        groupBox(Y, 10, QStringLiteral("患者の行動・症状"), rec.ITEM10, rec.ITEM10TEXT);

        checkBreak(Y, L.limit);
        greyBand(Y, QStringLiteral("身体拘束の具体的な行為"), false);
        QStringList acts;
        for (int n = 0; n < rec.ITEM20.size(); ++n)
            if (rec.ITEM20.at(n) > 0)
                acts << GetItemName(20, (n + 1) * 10);
        Y = flowSection(acts, Y + rh, L.eco ? 40 : 120);
        prev.Line(kLeft, kRight, Y, Y);

        groupBox(Y, 30, QStringLiteral("実施される身体拘束"), rec.ITEM30, rec.ITEM30TEXT);
        groupBox(Y, 40, QStringLiteral("使用センサー"), rec.ITEM40, rec.ITEM40TEXT);
        groupBox(Y, 50, QStringLiteral("拘束時間帯"), rec.ITEM50, rec.ITEM50TEXT);

        checkBreak(Y, L.limit);
        const bool noRemark1 = trimBlanks(rec.ETCTEXT1).isEmpty();
        const bool noRemark2 = trimBlanks(rec.ETCTEXT2).isEmpty();
        if (L.eco && noRemark1 && noRemark2)
            return Y + 20;
        const bool secondLine = !L.eco || !noRemark2;
        const int h = secondLine ? 2 * rh : rh;
        prev.Rectangle(120, 330, Y, Y + h);
        prev.TextRectLC(130, 330, Y, Y + rh, QStringLiteral("備考"));
        for (const int x : {kLeft, 330, kRight})
            prev.Line(x, x, Y, Y + h);
        prev.Line(kLeft, kRight, Y + h, Y + h);
        fitted(335, 2015, Y, Y + rh, rec.ETCTEXT1);
        if (secondLine)
            fitted(335, 2015, Y + rh, Y + 2 * rh, rec.ETCTEXT2);
        return L.eco ? Y + h + 20 : Y + 140;
    };

    ReportFrame::RunDocument(prev, [&] {
        for (qsizetype c = 0; c < aryBase.size(); ++c) {
            if (c > 0)
                prev.NewPage();
            page = 1;
            prev.LineWidth(1);
            prev.BrushColor(kGrey);
            heading(aryBase.at(c));
            prev.FontSize(10);
            int T = L.firstBlock;
            for (const TrecData &rec : std::as_const(aryData.at(c)))
                T = block(rec, T);
        }
    });
}

void TFrmOutKeika::OutputCsv()
{
    using ReportFrame::CsvQuoted;
    // Groups in column order, with the note that follows each group's items (none for 20).
    struct Group {
        int number;
        QVector<int> TrecData::*items;
        QString TrecData::*note;
        QString noteHeading;
    };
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
        lines << (id > 0 ? CsvQuoted(QStringLiteral("患者番号")) + u',' + QString::number(id)
                         : QStringLiteral(R"("患者番号","全件対象")"));
        lines << QStringList{CsvQuoted(QStringLiteral("記録日付")), slashDate(ui->dtpFr->date()), CsvQuoted(QStringLiteral("～")),
                             slashDate(ui->dtpTo->date())}
                     .join(u',');
        if (ui->cbEnd->isChecked())
            lines << CsvQuoted(QStringLiteral("拘束していないものは印刷しない"));
        if (ui->cbOnlyrec->isChecked())
            lines << CsvQuoted(QStringLiteral("指定した期間の記録のみ印刷する"));

        QStringList heading{QStringLiteral("患者番号"), QStringLiteral("患者氏名"), QStringLiteral("管理番号"),
                            QStringLiteral("連番"),     QStringLiteral("記録日時"), QStringLiteral("記録者"),
                            QStringLiteral("心身状況"), QStringLiteral("経過記録")};
        QMap<int, int> columns;
        for (const Group &group : groups) {
            columns[group.number] = ItemColumns(group.number);
            for (int n = 1; n <= columns[group.number]; ++n)
                heading << GetItemName(group.number, n * 10);
            if (group.note)
                heading << group.noteHeading;
        }
        heading << QStringLiteral("備考1") << QStringLiteral("備考2");
        for (QString &field : heading)
            field = CsvQuoted(field);
        lines << heading.join(u',');

        for (qsizetype c = 0; c < aryBase.size(); ++c) {
            const TrecBase &base = aryBase.at(c);
            for (const TrecData &rec : aryData.at(c)) {
                QStringList fields{QString::number(base.ID),
                                   CsvQuoted(base.KNM),
                                   QString::number(base.KNO),
                                   QString::number(rec.RNO),
                                   rec.DTM.toString(QStringLiteral("yyyy/MM/dd hh:mm")),
                                   CsvQuoted(rec.RECTANTO),
                                   CsvQuoted(ToCsvText(rec.MBTEXT)),
                                   CsvQuoted(ToCsvText(rec.RECTEXT))};
                for (const Group &group : groups) {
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

void OpenProgressRecordReport(QWidget *owner, int KNO)
{
    TFrmOutKeika window(owner);
    window.set_KNO(KNO);
    window.exec();
}
