#include "app/FrmDBSettingU.h"
#include "ui_FrmDBSettingU.h"

#include "platform/core/AppPaths.h"
#include "platform/core/TextTrim.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/UiHelpers.h"
#include "session/CommonU.h"
#include "session/Session.h"

#include <QTimer>

TFrmDBSetting::TFrmDBSetting(QWidget *parent) : TFirstShowDialog(parent), ui(new Ui::TFrmDBSetting)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    new EnterMovesFocus(this);
    setInputMethodOff(ui->edtSource);
    new FocusColour(ui->edtSource, QColor(0xB3, 0xFB, 0xFD));
    connect(ui->Button1, &QPushButton::clicked, this, &TFrmDBSetting::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmDBSetting::~TFrmDBSetting() = default;

void TFrmDBSetting::FormShow()
{
    QTimer::singleShot(0, ui->edtSource, qOverload<>(&QWidget::setFocus));
}

void TFrmDBSetting::Button1Click()
{
    makePrivateFolder(session().SettingsDir);
    if (trimBlanks(ui->edtSource->text()).isEmpty()) {
        Dialogs::warning(this, QString(), QStringLiteral("データソースが未設定です。"));
        ui->edtSource->setFocus();
        return;
    }
    FSource = ui->edtSource->text();
    accept();
}

bool ShowDBSetting()
{
    TFrmDBSetting frm;
    if (frm.exec() != QDialog::Accepted)
        return false;
    session().DBSource = frm._Source();
    return true;
}
