/*
 * Reads one case by its number and draws its explanation sheet on a print preview: a framed title,
 * the patient's name, three conditions, a table of reason, method, time, state and schedule, the
 * explainer's lines and a box the family fills in. DrawExplanationSheet reads the case and, when
 * found, hands it to DrawSheet. ShowExplanationDocument prepares printer and preview, draws
 * between BeginDoc and EndDoc under a busy cursor, and shows the preview only when a case was
 * drawn.
 */
#include "cases/ExplanationSheet.h"

#include "components/print/plPrev.h"
#include "components/print/plSetPrinter.h"
#include "data/CaseStore.h"
#include "data/SystemStore.h"
#include "platform/core/TextTrim.h"
#include "platform/widgets/UiHelpers.h"
#include "session/CommonU.h"
#include "session/Session.h"
#include "ui/ReportFrame.h"

#include <QDate>
#include <QWidget>

namespace {

// The facility name, blanks at both ends removed; empty when it is not stored.
QString LoadFacilityName()
{
    // value_or gives an empty string when no name is stored, and DrawSheet then prints no
    // facility.
    return trimBlanks(SystemStore::FacilityName(session().db()).value_or(QString()));
}

// The text's lines flowed between x1 and x2 from y1; rows that do not fit above y2 are left out.
void Flow(TCustomplPrev &Prev, const QString &text, int x1, int x2, int y1, int y2, int rowHeight)
{
    QStringList lines = ReportFrame::TextLines(text);
    Prev.StringListOut(lines, {}, x1, x2, y1, y2, rowHeight, 0);
}

// One schedule line of the table: year, month, day, hour and the closing word, aligned to the
// bottom (start line) or the top (end line) of the row; no date leaves its numbers blank.
void ScheduleLine(TCustomplPrev &Prev, bool bottom, int y1, int y2, const std::optional<QDate> &date, int hour,
                  const QString &closing)
{
    // Numbers are right-aligned and units centred; bottom picks the bottom-aligned variant for the
    // start line and the top-aligned one for the end line, so both sit close to the 1990–2010 gap
    // between them.
    const auto number = [&](int x1, int x2, const QString &text) {
        bottom ? Prev.TextRectRB(x1, x2, y1, y2, text) : Prev.TextRectRT(x1, x2, y1, y2, text);
    };
    const auto unit = [&](int x1, int x2, const QString &text) {
        bottom ? Prev.TextRectCB(x1, x2, y1, y2, text) : Prev.TextRectCT(x1, x2, y1, y2, text);
    };
    // Without a date the units still print, leaving the number columns blank.
    if (date) {
        number(750, 900, QString::number(date->year()));
        number(950, 1050, QString::number(date->month()));
        number(1100, 1200, QString::number(date->day()));
    }
    unit(900, 950, QStringLiteral("年"));
    unit(1050, 1100, QStringLiteral("月"));
    unit(1200, 1250, QStringLiteral("日"));
    // An hour of -1 leaves out both the number and its unit; hour 10 prints 10 in 1300–1400 with
    // the unit beside it.
    if (hour != -1) {
        number(1300, 1400, QString::number(hour));
        unit(1400, 1450, QStringLiteral("時"));
    }
    bottom ? Prev.TextRectLB(1500, 1700, y1, y2, closing) : Prev.TextRectLT(1500, 1700, y1, y2, closing);
}

void DrawSheet(TCustomplPrev &Prev, const TCaseRecord &c, const QString &facility)
{
    Prev.FontSize(9);
    Prev.TextOutLB(120, 145, QStringLiteral("管理№：") + QString::number(c.KNO));

    Prev.FontSize(18);
    Prev.LineWidth(3);
    // A thick outer frame from x 120 to 1980, y 150 to 2400; the width goes back to 1 for the
    // title box.
    Prev.RectLine(120, 1980, 150, 2400);
    Prev.LineWidth(1);
    Prev.RectLine(400, 1700, 210, 310);
    Prev.TextRectCC(120, 1980, 210, 310, QStringLiteral("緊急やむを得ない身体拘束に関する説明書"));

    Prev.FontSize(16);
    Prev.TextRectRC(1400, 1920, 340, 440, c.NAME + QStringLiteral("　様"));

    Prev.FontSize(12);
    Prev.TextRectLT(200, 260, 480, 540, QStringLiteral("１"));
    Flow(
        Prev,
        QStringLiteral(
            "あなたの状態が下記のＡＢＣをすべて満たしているため、緊急やむを得ず、下記の方法と時間等において最小限度の拘束を行います。"),
        260, 1920, 480, 600, 60);
    Prev.TextRectLT(200, 260, 600, 660, QStringLiteral("２"));
    Prev.TextRectLT(260, 1920, 600, 660,
                    QStringLiteral("ただし、解除することを目標に鋭意検討を行うことを約束いたします。"));
    Prev.TextRectCB(120, 1980, 660, 730, QStringLiteral("記"));

    // The three conditions under which restraint is allowed.
    Prev.RectLine(180, 1920, 750, 930);
    Prev.FontSize(11);
    const struct {
        const char16_t *mark;
        const char16_t *text;
    } conditions[] = {
        {u"Ａ", u"入所者（利用者）本人又は他の入所者（利用者）等の生命又は身体が危険にさらされる可能性が著しく高い"},
        {u"Ｂ", u"身体拘束その他の行動制限を行う以外に代替する看護・介護方法がない"},
        {u"Ｃ", u"身体拘束その他の行動制限が一時的である"},
    };
    // Rows are 60 high from 750, so A, B and C take 750–810, 810–870 and 870–930, exactly filling
    // the box drawn above.
    int y = 750;
    for (const auto &condition : conditions) {
        Prev.TextRectLC(200, 240, y, y + 60, QString::fromUtf16(condition.mark));
        // The family signs under these lines: each is printed whole, smaller where it must be.
        ReportFrame::FitFontSize(Prev, QString::fromUtf16(condition.text), 1920 - 240, 11, 6);
        // The width passed to FitFontSize, 1680, is this rectangle's span from 240 to 1920.
        Prev.TextRectLC(240, 1920, y, y + 60, QString::fromUtf16(condition.text));
        // Size back to 11, so each condition starts from the full size.
        Prev.FontSize(11);
        y += 60;
    }

    // The table of the case.
    Prev.RectLine(180, 1920, 970, 2070);
    // These lines and the frame make five rows: reason, method, time, state and schedule; the
    // vertical line at 585 parts labels from contents.
    for (const int line : {1210, 1450, 1690, 1930})
        Prev.Line(180, 1920, line, line);
    Prev.Line(585, 585, 970, 2070);

    Prev.TextRectLB(195, 585, 970, 1080, QStringLiteral("個別の状況による"));
    Prev.TextRectLT(195, 585, 1100, 1210, QStringLiteral("拘束の必要な理由"));
    // Contents use 42-unit rows, and lines reaching past the cell's bottom are left out.
    Flow(Prev, c.RIYU, 595, 1915, 980, 1210, 42);

    Prev.TextRectLB(195, 585, 1210, 1320, QStringLiteral("身体拘束の方法"));
    Prev.FontSize(9);
    Prev.TextRectCT(185, 585, 1340, 1450, QStringLiteral("<場所、行為(部位・内容)>"));
    Prev.FontSize(11);
    Flow(Prev, c.HOHO, 595, 1915, 1210, 1450, 42);

    Prev.TextRectLC(195, 585, 1450, 1690, QStringLiteral("拘束の時間帯及び時間"));
    Flow(Prev, c.KDTM, 595, 1915, 1460, 1690, 42);

    Prev.TextRectLC(195, 585, 1690, 1930, QStringLiteral("特記すべき心身の状況"));
    Flow(Prev, c.TOKKI, 595, 1915, 1700, 1930, 42);

    Prev.TextRectLB(195, 585, 1930, 1990, QStringLiteral("拘束開始及び"));
    Prev.TextRectLT(195, 585, 2010, 2070, QStringLiteral("解除の予定"));
    ScheduleLine(Prev, true, 1930, 1990, c.STRDATE, c.STRTIME, QStringLiteral("から"));
    ScheduleLine(Prev, false, 2010, 2070, c.ENDDATE, c.ENDTIME, QStringLiteral("まで"));

    Prev.TextOutLT(200, 2100, QStringLiteral("上記の通り実施いたします。"));
    // The year is zero-padded to four digits; month and day are not padded, so values below 10
    // print as one digit.
    Prev.TextOutLT(
        250, 2170,
        QStringLiteral("%1年 %2月 %3日").arg(c.DTE.year(), 4, 10, QChar(u'0')).arg(c.DTE.month()).arg(c.DTE.day()));
    // The facility name is right-aligned to end at 1150, just left of the explainer's label at
    // 1200.
    if (!facility.isEmpty())
        Prev.TextOutRT(1150, 2240, facility);
    Prev.TextOutLT(1200, 2240, QStringLiteral("説明者"));
    Prev.TextOutLT(1350, 2240, c.SNAME);
    // The companion's line appears only when a name is stored.
    if (!c.DNAME.isEmpty()) {
        Prev.TextOutLT(1200, 2310, QStringLiteral("同席者"));
        Prev.TextOutLT(1350, 2310, c.DNAME);
    }

    // The box in which the patient or the family confirms.
    Prev.TextOutLB(160, 2465, QStringLiteral("（利用者・家族の記入欄）"));
    Prev.LineWidth(3);
    Prev.RectLine(120, 1980, 2470, 2770);
    Prev.TextOutLT(200, 2490, QStringLiteral("上記の件について説明を受け、確認いたしました。"));
    Prev.TextOutLT(470, 2580, QStringLiteral("年"));
    Prev.TextOutLT(590, 2580, QStringLiteral("月"));
    Prev.TextOutLT(710, 2580, QStringLiteral("日"));
    Prev.TextOutLT(1200, 2620, QStringLiteral("氏名"));
    Prev.TextOutLT(1200, 2700, QStringLiteral("（本人との続柄"));
    Prev.TextOutRT(1920, 2700, QStringLiteral("）"));
}

} // namespace

bool DrawExplanationSheet(int KNO, TCustomplPrev &Prev)
{
    const QString facility = LoadFacilityName();
    const std::optional<TCaseRecord> stored = CaseStore::ReadCase(session().db(), KNO);
    // No case for KNO returns false before any drawing.
    if (!stored)
        return false;
    DrawSheet(Prev, *stored, facility);
    return true;
}

void ShowExplanationDocument(QWidget *owner, int KNO)
{
    TplSetPrinter printer(owner);
    TplPrev preview(owner);
    ReportFrame::InitPreview(preview);
    ReportFrame::SetupPrinter(printer, preview, poPortrait, QStringLiteral("身体拘束に関する説明書"));
    bool drawn = false;
    {
        // The busy cursor covers the read and drawing only, not the preview window.
        CursorGuard busy;
        preview.BeginDoc();
        // A failed read still closes the document.
        struct EndDoc {
            TplPrev &prev;
            ~EndDoc() { prev.EndDoc(); }
        } ending{preview};
        drawn = DrawExplanationSheet(KNO, preview);
    }
    // When the case is missing, nothing is shown and no message is given here.
    if (drawn)
        preview.ShowModal();
}
