#include "masters/FrmPgClientU.h"

#include "platform/core/TextTrim.h"
#include "platform/widgets/Dialogs.h"
#include "session/CommonU.h"
#include "session/Session.h"
#include "session/UntDM.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString kSection = QStringLiteral("BACKUP");
// The password lives in the desktop keyring; only where none answers does it stay in the
// user-only settings file.
const QString kPassSecret = QStringLiteral("BACKUP/PASS");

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

void TFrmPgClient::LoadConnectionSettings(const QString &exeKey)
{
    const auto load = [](const QString &key, QLineEdit *edit) {
        QString value = edit->text();
        if (ReadIniString(kSection, key, value))
            edit->setText(value);
    };
    load(QStringLiteral("SERVER"), c.edtServer);
    load(QStringLiteral("DB"), c.edtDb);
    load(QStringLiteral("PORT"), c.edtPort);
    load(QStringLiteral("USER"), c.edtUser);
    load(exeKey, c.edtExePath);
    int postVer = 0;
    if (ReadIniInteger(kSection, QStringLiteral("POSTVER"), postVer))
        c.cbPostVer->setChecked(postVer == 1);
    if (c.edtDb->text().isEmpty())
        c.edtDb->setText(QStringLiteral("postgres"));
    if (c.edtPort->text().isEmpty())
        c.edtPort->setText(QStringLiteral("5432"));
    // Unless told otherwise, the client program logs in as the program itself does: the
    // owner of the schema, who needs no rights beyond it.
    if (c.edtUser->text().isEmpty() && session().dmMAIN && db().isOpen())
        c.edtUser->setText(db().user());
    QString pass = c.edtPass->text();
    ReadSecretSetting(kSection, QStringLiteral("PASS"), kPassSecret, pass);
    c.edtPass->setText(pass);
}

void TFrmPgClient::SaveConnectionSettings(const QString &exeKey)
{
    WriteIniString(kSection, QStringLiteral("SERVER"), c.edtServer->text());
    WriteIniString(kSection, QStringLiteral("DB"), c.edtDb->text());
    WriteIniString(kSection, QStringLiteral("PORT"), c.edtPort->text());
    WriteIniString(kSection, QStringLiteral("USER"), c.edtUser->text());
    WriteSecretSetting(kSection, QStringLiteral("PASS"), kPassSecret, c.edtPass->text());
    WriteIniString(kSection, exeKey, c.edtExePath->text());
    WriteIniInteger(kSection, QStringLiteral("POSTVER"), c.cbPostVer->isChecked() ? 1 : 0);
}

void TFrmPgClient::refuse(const QString &caption, QWidget *field, const QString &text)
{
    Dialogs::warning(this, caption, text);
    field->setFocus();
}

bool TFrmPgClient::CheckConnectionInput(const QString &caption, const QString &noProgram, const QString &wrongProgram)
{
    const auto empty = [](QLineEdit *edit) { return trimBlanks(edit->text()).isEmpty(); };
    if (empty(c.edtServer)) {
        refuse(caption, c.edtServer, QStringLiteral("サーバー名が未入力です。"));
        return false;
    }
    if (empty(c.edtDb)) {
        refuse(caption, c.edtDb, QStringLiteral("DataBaseが未入力です。"));
        return false;
    }
    if (empty(c.edtPort)) {
        refuse(caption, c.edtPort, QStringLiteral("Portが未入力です。"));
        return false;
    }
    if (!IsIntegerText(c.edtPort->text())) {
        refuse(caption, c.edtPort, QStringLiteral("Portが数値以外です。"));
        return false;
    }
    if (empty(c.edtUser)) {
        refuse(caption, c.edtUser, QStringLiteral("ユーザーIDが未入力です。"));
        return false;
    }
    if (empty(c.edtPass)) {
        refuse(caption, c.edtPass, QStringLiteral("パスワードが未入力です。"));
        return false;
    }
    if (empty(c.edtExePath)) {
        refuse(caption, c.edtExePath, noProgram);
        return false;
    }
    if (!QFileInfo(c.edtExePath->text()).isFile()) {
        refuse(caption, c.edtExePath, wrongProgram);
        return false;
    }
    return true;
}

TPgConnection TFrmPgClient::Connection() const
{
    return {trimBlanks(c.edtServer->text()), trimBlanks(c.edtPort->text()), trimBlanks(c.edtDb->text()),
            trimBlanks(c.edtUser->text()), trimBlanks(c.edtPass->text())};
}

void TFrmPgClient::WritePgPass()
{
    AddPgPassEntry(PgPassFilePath(), Connection());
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

ChildResult TFrmPgClient::RunClient(const QStringList &arguments)
{
    if (FStopPressed) {
        ChildResult result;
        result.started = result.stopped = true;
        return result;
    }
    return RunPgClient(m_child, c.edtExePath->text(), arguments, DataSourceTls(session().DBSource));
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
