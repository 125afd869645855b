#include "masters/FrmDspErrLogU.h"
#include "ui_FrmDspErrLogU.h"

#include "platform/core/Cp932.h"
#include "platform/widgets/FileDialog.h"
#include "session/CommonU.h"

#include <QKeyEvent>
#include <QSaveFile>
#include <stdexcept>

TFrmDspErrLog::TFrmDspErrLog(QWidget *parent) : TFirstShowDialog(parent), ui(new Ui::TFrmDspErrLog)
{
    ui->setupUi(this);
    setWindowTitle(AppTitle);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    connect(ui->bbtnLogSave, &QPushButton::clicked, this, &TFrmDspErrLog::bbtnLogSaveClick);
    connect(ui->bbtnClose, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmDspErrLog::~TFrmDspErrLog() = default;

void TFrmDspErrLog::FormShow()
{
    ui->bbtnLogSave->setVisible(FSAVEFLG);
    ui->memErrLog->setPlainText(FERRLOG.join(u'\n'));
}

// Esc works as the save button, then the window closes; without that button it does nothing.
// " 閉じる" and the title bar's close box just close.
void TFrmDspErrLog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier) {
        QDialog::keyPressEvent(event);
        return;
    }
    if (!ui->bbtnLogSave->isVisible())
        return;
    bbtnLogSaveClick();
    reject();
}

void TFrmDspErrLog::bbtnLogSaveClick()
{
    TFileDialog svdErrLog(TFileDialog::Save);
    svdErrLog.Title = QStringLiteral("エラーログ保存");
    svdErrLog.Filter = QStringLiteral("エラーログ(*.txt)|*.txt");
    svdErrLog.FileName = QStringLiteral("ErrLog.txt");
    if (!svdErrLog.Execute(this))
        return;
    if (!WriteErrorLogFile(svdErrLog.FileName, ui->memErrLog->toPlainText()))
        throw std::runtime_error(QStringLiteral("%1 に保存できません。").arg(svdErrLog.FileName).toStdString());
}

bool WriteErrorLogFile(const QString &path, const QString &text)
{
    QByteArray bytes;
    if (!text.isEmpty()) {
        for (const QString &line : text.split(u'\n'))
            bytes += Cp932::encode(line) + "\r\n";
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    return file.commit();
}
