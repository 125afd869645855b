#include "masters/FrmPgClientU.h"

#include "platform/core/TextTrim.h"
#include "platform/widgets/Dialogs.h"
#include "session/CommonU.h"
#include "session/Session.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString kSection = QStringLiteral("BACKUP");

} // namespace

TFrmPgClient::TFrmPgClient(QWidget *parent)
    : TFrmOBase(parent), bbtnStop(BandButton(QStringLiteral("　中　止"), QStringLiteral("bbtnStop")))
{
    bbtnStop->setEnabled(false);
    connect(bbtnStop, &QPushButton::clicked, this, &TFrmPgClient::bbtnStopClick);
}

void TFrmPgClient::setControls(const Controls &controls)
{
    c = controls;
    addBottomButton(bbtnStop);
}

void TFrmPgClient::OfferInstalledProgram(const QString &name)
{
    if (c.edtExePath->text().isEmpty())
        c.edtExePath->setText(InstalledPgProgram(name));
}

QPushButton *TFrmPgClient::BandButton(const QString &text, const QString &name)
{
    auto *button = new QPushButton(text);
    button->setObjectName(name);
    button->setFixedSize(105, 35);
    button->setAutoDefault(false);
    return button;
}

void TFrmPgClient::LoadProgramSettings(const QString &exeKey)
{
    QString path = c.edtExePath->text();
    if (ReadIniString(kSection, exeKey, path))
        c.edtExePath->setText(path);
    int postVer = 0;
    if (ReadIniInteger(kSection, QStringLiteral("POSTVER"), postVer))
        c.cbPostVer->setChecked(postVer == 1);
}

void TFrmPgClient::SaveProgramSettings(const QString &exeKey)
{
    WriteIniString(kSection, exeKey, c.edtExePath->text());
    WriteIniInteger(kSection, QStringLiteral("POSTVER"), c.cbPostVer->isChecked() ? 1 : 0);
}

void TFrmPgClient::refuse(const QString &caption, QWidget *field, const QString &text)
{
    Dialogs::warning(this, caption, text);
    field->setFocus();
}

bool TFrmPgClient::CheckProgramInput(const QString &caption, const QString &noProgram, const QString &wrongProgram)
{
    if (trimBlanks(c.edtExePath->text()).isEmpty()) {
        refuse(caption, c.edtExePath, noProgram);
        return false;
    }
    if (!QFileInfo(c.edtExePath->text()).isFile()) {
        refuse(caption, c.edtExePath, wrongProgram);
        return false;
    }
    return true;
}

TFrmPgClient::RunningGuard::RunningGuard(TFrmPgClient *window) : m_window(window)
{
    m_window->FRunning = true;
    m_window->FStopPressed = false;
    m_window->c.bbtnBackUp->setEnabled(false);
    m_window->setFieldsEnabled(false);
    m_window->bbtnStop->setEnabled(true);
}

TFrmPgClient::RunningGuard::~RunningGuard()
{
    m_window->bbtnStop->setEnabled(false);
    m_window->setFieldsEnabled(true);
    m_window->c.bbtnBackUp->setEnabled(true);
    m_window->c.lblProgress->clear();
    m_window->FRunning = false;
}

ChildResult TFrmPgClient::RunClient(const QStringList &arguments, const QString &passFile)
{
    if (FStopPressed) {
        ChildResult result;
        result.started = result.stopped = true;
        return result;
    }
    return RunPgClient(m_child, c.edtExePath->text(), arguments, DataSourceTls(session().DBSource), passFile);
}

// A file dialog opened during a run would hold the wait up.
void TFrmPgClient::setFieldsEnabled(bool enabled)
{
    for (QLineEdit *edit : clientArea()->findChildren<QLineEdit *>())
        edit->setEnabled(enabled);
    for (QAbstractButton *button : clientArea()->findChildren<QAbstractButton *>())
        button->setEnabled(enabled);
}

void TFrmPgClient::ShowProgress(const QString &text)
{
    c.lblProgress->setText(text);
}

void TFrmPgClient::StopNoLonger()
{
    bbtnStop->setEnabled(false);
}

void TFrmPgClient::bbtnStopClick()
{
    FStopPressed = true;
    bbtnStop->setEnabled(false);
    m_child.stop();
}

void TFrmPgClient::closeEvent(QCloseEvent *event)
{
    if (FRunning)
        event->ignore();
    else
        TFrmOBase::closeEvent(event);
}

void TFrmPgClient::reject()
{
    if (!FRunning)
        TFrmOBase::reject();
}
