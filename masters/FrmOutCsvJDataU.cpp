#include "masters/FrmOutCsvJDataU.h"
#include "ui_FrmOutCsvJDataU.h"

#include "components/controls/ShadoLbl.h"
#include "data/NursingNeedStore.h"
#include "data/RestraintStats.h"
#include "platform/core/Clock.h"
#include "platform/core/TextTrim.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/ErrorGuard.h"
#include "platform/widgets/UiHelpers.h"
#include "session/CommonU.h"
#include "session/Session.h"
#include "ui/ReportFrame.h"

#include <QEvent>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

TFrmOutCsvJData *FrmOutCsvJData = nullptr;

const QString RestraintCsvHeader = QStringLiteral(
    "\"日付\",\"患者番号\",\"患者氏名\",\"算定病棟コード\",\"除外対象入院料\",\"身体拘束実施\",\"身体拘束除外時理由\"");

namespace {

const QString AllWards = QStringLiteral("全て");
const int WardBytes = 10;

// Clears the status line (and puts the progress back to its start) however a step ends.
class StatusGuard {
public:
    StatusGuard(QLabel *status, QProgressBar *progress) : m_status(status), m_progress(progress) { }
    ~StatusGuard()
    {
        m_status->clear();
        if (m_progress)
            m_progress->setValue(0);
    }
    StatusGuard(const StatusGuard &) = delete;
    StatusGuard &operator=(const StatusGuard &) = delete;

private:
    QLabel *m_status;
    QProgressBar *m_progress;
};

} // namespace

QString RestraintRatioText(qint64 restDays, qint64 feeDays)
{
    if (restDays <= 0 || feeDays <= 0)
        return QStringLiteral("0.0");
    // Tenths of a percent, half rounded up, in whole numbers so that no exact half is lost
    // to binary fractions.
    const qint64 tenths = (restDays * 2000 + feeDays) / (feeDays * 2);
    return QString::number(tenths / 10) + u'.' + QString::number(tenths % 10);
}

QString DayCountText(qint64 days)
{
    return QLocale(QLocale::Japanese, QLocale::Japan).toString(days);
}

void DefaultPeriod(const QDate &today, QDate &from, QDate &to)
{
    const QDate firstOfMonth(today.year(), today.month(), 1);
    to = firstOfMonth.addDays(-1);
    from = firstOfMonth.addMonths(-3);
}

QString RestraintCsvLine(const TrecData &rec)
{
    QString restraint;
    if (rec.REST)
        restraint = rec.JOGAI ? QStringLiteral("実施除外") : QStringLiteral("実施");
    QString reason;
    if (rec.JRIYU == 1)
        reason = QStringLiteral("拘束なし");
    else if (rec.JRIYU == 2)
        reason = QStringLiteral("アイウ該当");
    using ReportFrame::CsvQuoted;
    return QStringList{rec.DTE.toString(QStringLiteral("yyyy/MM/dd")),
                       QString::number(rec.ID),
                       CsvQuoted(rec.KNJNM),
                       CsvQuoted(rec.BYOCD),
                       CsvQuoted(rec.SANTEI ? QString() : QStringLiteral("除外算定")),
                       CsvQuoted(restraint),
                       CsvQuoted(reason)}
        .join(u',');
}

TFrmOutCsvJData::TFrmOutCsvJData(QWidget *parent)
    : TFrmOBase(parent), ui(new Ui::TFrmOutCsvJData), svdCsv(TFileDialog::Save)
{
    ui->setupUi(clientArea());
    slblTitle()->setText(QStringLiteral("身体拘束情報CSV出力"));
    setInputMethodOff(ui->edtBYOCD);
    ui->edtBYOCD->installEventFilter(this);

    auto *bbtnExec = new QPushButton(QStringLiteral("実　行"));
    bbtnExec->setObjectName(QStringLiteral("bbtnExec"));
    bbtnExec->setFixedSize(105, 35);
    bbtnExec->setAutoDefault(false);
    addBottomButton(bbtnExec);
    connect(bbtnExec, &QPushButton::clicked, this, &TFrmOutCsvJData::bbtnExecClick);

    svdCsv.FileName = QStringLiteral("身体拘束情報CSV.Csv");
    svdCsv.Filter = QStringLiteral("身体拘束情報CSV (*.csv)|*.csv");
    svdCsv.OverwritePrompt = true;

    setFixedSize(528, 423);
}

TFrmOutCsvJData::~TFrmOutCsvJData() = default;

bool TFrmOutCsvJData::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->edtBYOCD && event->type() == QEvent::FocusOut)
        edtBYOCDExit();
    return TFrmOBase::eventFilter(watched, event);
}

void TFrmOutCsvJData::FormShow()
{
    InitQueries();
}

void TFrmOutCsvJData::InitQueries()
{
    // Without an answer the ward code is taken as typed, as where no ward master exists.
    ByoFlg = false;
    ErrorGuard::run(this, &db(), [&] { ByoFlg = NursingNeedStore::WardMasterExists(db()); });

    QDate from;
    QDate to;
    DefaultPeriod(Clock::current().today(), from, to);
    ui->dtpDteTo->setDate(to);
    ui->dtpDteFr->setDate(from);
}

void TFrmOutCsvJData::edtBYOCDExit()
{
    const QString typed = ui->edtBYOCD->text();
    const QString code = trimBlanks(typed);
    if (code.isEmpty()) {
        ui->lblBYONM->setText(AllWards);
        return;
    }
    bool isNumber = false;
    const int ward = code.toInt(&isNumber);
    if (!ByoFlg || !isNumber) {
        ui->lblBYONM->setText(typed);
        return;
    }
    // This runs inside a focus change, which no exception may cross.
    QString name;
    ErrorGuard::run(this, &db(), [&] { name = NursingNeedStore::WardName(db(), ward).value_or(QString()); });
    ui->lblBYONM->setText(name);
}

void TFrmOutCsvJData::bbtnExecClick()
{
    if (ui->dtpDteFr->date() > ui->dtpDteTo->date()) {
        Dialogs::warning(this, AppTitle, QStringLiteral("対象期間が開始日＞終了日になっています。"));
        ui->dtpDteFr->setFocus();
        return;
    }
    ReportFrame::RunReportAction(
        this,
        [this] {
            ui->pgbSts->show();
            ExtractData();
            ui->pgbSts->hide();
            return aryData.size();
        },
        QStringLiteral("対象データはありません。"),
        [this] {
            ui->pgbSts->show();
            WriteCsv();
            ui->pgbSts->hide();
        });
}

void TFrmOutCsvJData::ExtractData()
{
    StatusGuard status(ui->lblMsg, ui->pgbSts);
    CursorGuard wait;
    ui->lblRESTDAY->clear();
    ui->lblSANDAY->clear();
    ui->lblPar->clear();
    ui->lblMsg->setText(QStringLiteral("抽出開始"));

    const QVector<TFeeDayRestraint> days =
        ReadFeeDayRestraints(db(), ui->dtpDteFr->date(), ui->dtpDteTo->date(), trimBlanks(ui->edtBYOCD->text()));
    aryData.clear();
    aryData.resize(days.size());
    ui->pgbSts->setMaximum(days.size());
    qint64 feeDays = 0;
    qint64 restDays = 0;
    for (int i = 0; i < days.size(); ++i) {
        ShowProgress(i);
        const TFeeDayRestraint &day = days.at(i);
        TrecData &rec = aryData[i];
        rec.DTE = day.DTE;
        rec.ID = day.ID;
        rec.KNJNM = ReportFrame::NameCut(day.NAME);
        rec.BYOCD = ReportFrame::AnsiCut(day.BYOCD, WardBytes);
        rec.SANTEI = day.JKBN == 0;
        rec.REST = day.covered;
        rec.JRIYU = day.JRIYU;
        rec.JOGAI = !rec.SANTEI || rec.JRIYU != 0;
        if (rec.SANTEI)
            ++feeDays;
        if (rec.SANTEI && rec.REST && !rec.JOGAI)
            ++restDays;
    }

    ShowProgress(days.size());
    ui->lblRESTDAY->setText(DayCountText(restDays));
    ui->lblSANDAY->setText(DayCountText(feeDays));
    ui->lblPar->setText(RestraintRatioText(restDays, feeDays));
}

void TFrmOutCsvJData::WriteCsv()
{
    // The lines are built under the wait cursor; the save dialog gets the normal one.
    StatusGuard status(ui->lblMsg, nullptr);
    ui->lblMsg->setText(QStringLiteral("CSVファイル出力中"));
    ReportFrame::WriteCsv(this, svdCsv, ReportFrame::ChooseFile::AfterLines, [this](QStringList &lines) {
        lines << RestraintCsvHeader;
        for (int i = 0; i < aryData.size(); ++i) {
            ShowProgress(i);
            const TrecData &rec = aryData.at(i);
            if (ui->cbJSANTEI->isChecked() && !rec.SANTEI)
                continue;
            lines << RestraintCsvLine(rec);
        }
        ShowProgress(aryData.size());
    });
}

// The bar moves in two-hundredths: a bar asked for every fee day measures its style each time,
// which took a third of the export. The last row done puts it at its end.
void TFrmOutCsvJData::ShowProgress(int done)
{
    const int step = std::max(1, ui->pgbSts->maximum() / 200);
    if (done % step == 0 || done == ui->pgbSts->maximum())
        ui->pgbSts->setValue(done);
}

void ShowRestraintCsv(QWidget *owner)
{
    FrmOutCsvJData = new TFrmOutCsvJData(owner);
    FrmOutCsvJData->exec();
    delete FrmOutCsvJData;
    FrmOutCsvJData = nullptr;
}
