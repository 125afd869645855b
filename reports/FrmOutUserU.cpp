#include "FrmOutUserU.h"
#include "ui_FrmOutUserU.h"

#include "CommonU.h"
#include "Dialogs.h"
#include "ReportFrame.h"
#include "Session.h"
#include "ShadoLbl.h"
#include "UiHelpers.h"
#include "UntDM.h"
#include "plPrev.h"
#include "plSetPrinter.h"

#include <QShowEvent>

TFrmOutUser *FrmOutUser = nullptr;

const QString TFrmOutUser::PasswordMask = QStringLiteral("********");

namespace {

const QString PreviewTitle = QStringLiteral("印刷プレビュー");
constexpr int kRowsPerPage = 40;
constexpr int kFirstRowTop = 365;
constexpr int kRowHeight = 60;

QString RankText(int rank)
{
    switch (rank) {
    case 0: return QStringLiteral("一般ユーザ");
    case 1: return QStringLiteral("更新ユーザ");
    case 2: return QStringLiteral("管理者");
    default: return QString();
    }
}

// Draws text from 9 pt down, one point at a time while it is wider than maxWidth, to 5 pt
// at the smallest.
void FittedText(TplPrev &prev, int x1, int x2, int y1, int y2, const QString &text, int maxWidth)
{
    int size = 9;
    prev.FontSize(size);
    while (prev.Canvas()->textWidth(text) > maxWidth && size >= 6)
        prev.FontSize(--size);
    prev.TextRectLC(x1, x2, y1, y2, text);
}

} // namespace

TFrmOutUser::TFrmOutUser(QWidget *parent)
    : TFrmOBaseDlg(parent), ui(new Ui::TFrmOutUser), ADOQ(session().dmMAIN->ADOCPOST), svdCsv(TFileDialog::Save)
{
    ui->setupUi(clientArea());
    slblTitle()->setText(QStringLiteral("ユーザ情報　出力"));
    setFixedSize(448, qMax(319, sizeHint().height()));

    plSetPrinter1 = new TplSetPrinter(this);
    plSetPrinter1->setObjectName(QStringLiteral("plSetPrinter1"));
    plPrev1 = new TplPrev(this);
    plPrev1->setObjectName(QStringLiteral("plPrev1"));
    ReportFrame::InitPreview(*plPrev1);
    plPrev1->Title = PreviewTitle;

    svdCsv.FileName = QStringLiteral("ユーザ情報CSV.csv");
    svdCsv.Filter = QStringLiteral("ユーザ情報CSV (*.csv)|*.csv");
    svdCsv.OverwritePrompt = true;

    connect(ui->bbtnCSV, &QPushButton::clicked, this, &TFrmOutUser::bbtnCSVClick);
    connect(ui->bbtnPrint, &QPushButton::clicked, this, &TFrmOutUser::bbtnPrintClick);
    connect(ui->bbtnClose, &QPushButton::clicked, this, &TFrmOutUser::bbtnCloseClick);
}

TFrmOutUser::~TFrmOutUser() = default;

void TFrmOutUser::showEvent(QShowEvent *event)
{
    TFrmOBaseDlg::showEvent(event);
    if (!FShown && !event->spontaneous()) {
        FShown = true;
        FormShow();
    }
}

void TFrmOutUser::FormShow()
{
    InitForm();
}

void TFrmOutUser::InitForm()
{
    ADOQ.close();
    ADOQ.clear();
}

void TFrmOutUser::bbtnCSVClick()
{
    OutputCsv();
}

void TFrmOutUser::bbtnPrintClick()
{
    PrintList();
}

void TFrmOutUser::bbtnCloseClick()
{
    reject();
}

void TFrmOutUser::LoadUsers()
{
    CursorGuard busy;
    aryPrn.clear();
    ADOQ.clear();
    ADOQ.add(QStringLiteral(R"(SELECT * FROM "OVO2"."M_SUSER" )"));
    ADOQ.add(QStringLiteral(R"( WHERE "ACTKBN" = 1 AND "DELKBN" = 0)"));
    ADOQ.add(QStringLiteral(R"( ORDER BY "USERID")"));
    ADOQ.open();
    const bool withPassword = ui->cbPass->isChecked();
    for (ADOQ.first(); !ADOQ.eof(); ADOQ.next()) {
        recPrn rec;
        rec.USERID = ADOQ.field(QStringLiteral("USERID")).asString();
        rec.USERNM = ADOQ.field(QStringLiteral("USERNM")).asString();
        rec.USERKANA = ADOQ.field(QStringLiteral("USERKANA")).asString();
        rec.RANKNM = RankText(ADOQ.field(QStringLiteral("RANK")).asInteger());
        if (withPassword)
            rec.PASSW = PasswordMask;
        aryPrn << rec;
    }
    ADOQ.close();
}

void TFrmOutUser::OutputCsv()
{
    LoadUsers();
    if (aryPrn.isEmpty()) {
        Dialogs::information(this, AppTitle, QStringLiteral("CSV出力対象データがありません。"));
        ui->cbPass->setFocus();
        return;
    }
    using ReportFrame::CsvQuoted;
    const bool withPassword = ui->cbPass->isChecked();
    ReportFrame::WriteCsv(
        this, svdCsv, ReportFrame::ChooseFile::BeforeLines,
        [&](QStringList &lines) {
            QString header = QStringLiteral(R"("ユーザID","ユーザ名","ユーザかな名","権限")");
            if (withPassword)
                header += QStringLiteral(R"(,"パスワード")");
            lines << header;
            for (const recPrn &rec : std::as_const(aryPrn)) {
                QStringList fields{CsvQuoted(rec.USERID), CsvQuoted(rec.USERNM), CsvQuoted(rec.USERKANA), CsvQuoted(rec.RANKNM)};
                if (withPassword)
                    fields << CsvQuoted(rec.PASSW);
                lines << fields.join(u',');
            }
        },
        QStringLiteral("正常に出力しました。"));
}

void TFrmOutUser::PrintPageHeader(int page)
{
    TplPrev &prev = *plPrev1;
    prev.FontName(QStringLiteral("ＭＳ Ｐ明朝"));
    prev.FontSize(14);
    prev.TextOutCB(1050, 200, QStringLiteral(" ユ ー ザ 情 報 一 覧"));
    prev.LineWidth(1);
    prev.LineStyle(Qt::SolidLine);
    prev.Line(140, 1950, 360, 360);
    prev.Line(140, 1950, 365, 365);
    prev.FontSize(9);
    prev.TextRectLC(150, 550, 300, 360, QStringLiteral("ユーザID"));
    prev.TextRectLC(575, 930, 300, 360, QStringLiteral("ユーザ名"));
    prev.TextRectLC(955, 1300, 300, 360, QStringLiteral("ユーザかな名"));
    prev.TextRectLC(1325, 1525, 300, 360, QStringLiteral("権限"));
    if (ui->cbPass->isChecked())
        prev.TextRectLC(1550, 1900, 300, 360, QStringLiteral("パスワード"));
    prev.TextOutLB(200, 2850, sdate.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
    prev.TextOutRB(1900, 2850, QString::number(page) + QStringLiteral("頁"));
}

void TFrmOutUser::PrintList()
{
    LoadUsers();
    if (aryPrn.isEmpty()) {
        Dialogs::information(this, AppTitle, QStringLiteral("印刷対象データがありません。"));
        ui->cbPass->setFocus();
        return;
    }
    if (!ReportFrame::AskToRun(this, QStringLiteral("印刷します。\r\nよろしいですか？")))
        return;
    sdate = GetServerDateTime();
    ReportFrame::SetupPrinter(*plSetPrinter1, *plPrev1, poPortrait, PreviewTitle);
    TplPrev &prev = *plPrev1;
    const bool withPassword = ui->cbPass->isChecked();
    ReportFrame::RunDocument(prev, [&] {
        for (qsizetype i = 0; i < aryPrn.size(); ++i) {
            const int onPage = int(i % kRowsPerPage);
            if (onPage == 0) {
                if (i > 0)
                    prev.NewPage();
                PrintPageHeader(int(i / kRowsPerPage) + 1);
            }
            const recPrn &rec = aryPrn.at(i);
            const int top = kFirstRowTop + onPage * kRowHeight;
            const int bottom = top + kRowHeight;
            prev.FontSize(9);
            prev.TextRectLC(150, 550, top, bottom, rec.USERID);
            FittedText(prev, 575, 930, top, bottom, rec.USERNM, 355);
            FittedText(prev, 955, 1300, top, bottom, rec.USERKANA, 345);
            prev.FontSize(9);
            prev.TextRectLC(1325, 1525, top, bottom, rec.RANKNM);
            if (withPassword)
                prev.TextRectLC(1550, 1950, top, bottom, rec.PASSW);
            prev.Line(140, 1950, bottom, bottom);
        }
    });
}

void ShowUserList(QWidget *owner)
{
    FrmOutUser = new TFrmOutUser(owner);
    FrmOutUser->exec();
    delete FrmOutUser;
    FrmOutUser = nullptr;
}
