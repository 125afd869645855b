/*
 * The user master list. Its Document gives the CSV name, portrait orientation, the preview title
 * and 40 rows to a page. LoadRows reads every user and records whether the password column is
 * wanted, and both the CSV lines and the printed pages use that snapshot. The password column
 * never shows stored data, only a fixed mask.
 */
#include "reports/FrmOutUserU.h"
#include "ui_FrmOutUserU.h"

#include "components/controls/ShadoLbl.h"
#include "components/print/plPrev.h"
#include "session/Session.h"
#include "ui/ReportFrame.h"

TFrmOutUser *FrmOutUser = nullptr;

// A fixed mask written in place of any password in both the CSV and the print.
const QString TFrmOutUser::PasswordMask = QStringLiteral("********");

namespace {

const QString PreviewTitle = QStringLiteral("印刷プレビュー");
// Row n of a page spans 365 + 60n to 425 + 60n, so the 40th row ends at 2765, above the footer
// drawn at 2850.
constexpr int kRowsPerPage = 40;
constexpr int kFirstRowTop = 365;
constexpr int kRowHeight = 60;

// Ranks 0 to 2 have a caption; any other value gives empty text.
QString RankText(int rank)
{
    switch (rank) {
    case 0:
        return QStringLiteral("一般ユーザ");
    case 1:
        return QStringLiteral("更新ユーザ");
    case 2:
        return QStringLiteral("管理者");
    default:
        return QString();
    }
}

// Draws text from 9 pt down, one point at a time while it is wider than maxWidth, to 5 pt
// at the smallest.
void FittedText(TplPrev &prev, int x1, int x2, int y1, int y2, const QString &text, int maxWidth)
{
    int size = 9;
    prev.FontSize(size);
    // The size >= 6 guard lets the last step reach 5 pt. Text still too wide at 5 pt is drawn at
    // that size anyway.
    while (prev.Canvas()->textWidth(text) > maxWidth && size >= 6)
        prev.FontSize(--size);
    prev.TextRectLC(x1, x2, y1, y2, text);
}

} // namespace

TFrmOutUser::TFrmOutUser(QWidget *parent)
    : TFrmOutMasterList(parent, {QStringLiteral("ユーザ情報CSV"), poPortrait, PreviewTitle, kRowsPerPage}),
      ui(new Ui::TFrmOutUser)
{
    ui->setupUi(clientArea());
    slblTitle()->setText(QStringLiteral("ユーザ情報　出力"));
    setFixedSize(448, qMax(319, sizeHint().height()));
    // The password check box takes the focus after the no-data notice.
    setButtons(ui->bbtnCSV, ui->bbtnPrint, ui->bbtnClose, ui->cbPass);
}

TFrmOutUser::~TFrmOutUser() = default;

qsizetype TFrmOutUser::LoadRows()
{
    aryPrn = MasterListStore::ReadUsers(db());
    // The option is fixed at load time, so the heading and the rows of one output agree.
    FWithPassword = ui->cbPass->isChecked();
    return aryPrn.size();
}

void TFrmOutUser::CsvLines(QStringList &lines) const
{
    using ReportFrame::CsvQuoted;
    QString header = QStringLiteral(R"("ユーザID","ユーザ名","ユーザかな名","権限")");
    if (FWithPassword)
        header += QStringLiteral(R"(,"パスワード")");
    lines << header;
    for (const TUserListRow &rec : aryPrn) {
        QStringList fields{CsvQuoted(rec.USERID), CsvQuoted(rec.USERNM), CsvQuoted(rec.USERKANA),
                           CsvQuoted(RankText(rec.RANK))};
        if (FWithPassword)
            fields << CsvQuoted(PasswordMask);
        lines << fields.join(u',');
    }
}

void TFrmOutUser::PrintPageHeader(int page)
{
    TplPrev &prev = preview();
    prev.FontName(QStringLiteral("ＭＳ Ｐ明朝"));
    prev.FontSize(14);
    prev.TextOutCB(1050, 200, QStringLiteral(" ユ ー ザ 情 報 一 覧"));
    prev.LineWidth(1);
    prev.LineStyle(Qt::SolidLine);
    prev.Line(140, 1950, 360, 360);
    // Two rules 5 units apart mark the bottom of the heading band, where the first row starts.
    prev.Line(140, 1950, 365, 365);
    prev.FontSize(9);
    prev.TextRectLC(150, 550, 300, 360, QStringLiteral("ユーザID"));
    prev.TextRectLC(575, 930, 300, 360, QStringLiteral("ユーザ名"));
    prev.TextRectLC(955, 1300, 300, 360, QStringLiteral("ユーザかな名"));
    prev.TextRectLC(1325, 1525, 300, 360, QStringLiteral("権限"));
    if (FWithPassword)
        prev.TextRectLC(1550, 1900, 300, 360, QStringLiteral("パスワード"));
    prev.TextOutLB(200, 2850, printedAt().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
    prev.TextOutRB(1900, 2850, QString::number(page) + QStringLiteral("頁"));
}

void TFrmOutUser::PrintRow(qsizetype index, int onPage)
{
    TplPrev &prev = preview();
    const TUserListRow &rec = aryPrn.at(index);
    // For example, onPage 3 gives a top of 545 and a bottom of 605.
    const int top = kFirstRowTop + onPage * kRowHeight;
    const int bottom = top + kRowHeight;
    prev.FontSize(9);
    prev.TextRectLC(150, 550, top, bottom, rec.USERID);
    FittedText(prev, 575, 930, top, bottom, rec.USERNM, 355);
    FittedText(prev, 955, 1300, top, bottom, rec.USERKANA, 345);
    // FittedText may have left the font smaller, so it is reset to 9 pt for the rank.
    prev.FontSize(9);
    prev.TextRectLC(1325, 1525, top, bottom, RankText(rec.RANK));
    if (FWithPassword)
        prev.TextRectLC(1550, 1950, top, bottom, PasswordMask);
    // Each row is closed by a rule at its bottom edge.
    prev.Line(140, 1950, bottom, bottom);
}

void ShowUserList(QWidget *owner)
{
    // The global points at the window only while it is open modally.
    FrmOutUser = new TFrmOutUser(owner);
    FrmOutUser->exec();
    delete FrmOutUser;
    FrmOutUser = nullptr;
}
