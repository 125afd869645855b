#include "FrmMainU.h"
#include "ui_FrmMainU.h"

#include "CommonU.h"

#include <QTimer>

TFrmMain::TFrmMain(QWidget *parent) : QWidget(parent), ui(new Ui::TFrmMain)
{
    ui->setupUi(this);
    for (TWakuLabel *label : {ui->lblUserRank, ui->lblUserID, ui->lblUserNm}) {
        label->setAutoSize(false);
        label->setOutline(true);
        QPalette pal = label->palette();
        pal.setColor(QPalette::Window, Qt::white);
        label->setPalette(pal);
    }
}

TFrmMain::~TFrmMain() = default;

void TFrmMain::bringToFront()
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void TFrmMain::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (FShown)
        return;
    FShown = true;
    // The login runs once the window is on screen.
    QTimer::singleShot(0, this, &TFrmMain::FormFirstShow);
}

void TFrmMain::FormFirstShow()
{
    if (!ShowLogin()) {
        close();
        return;
    }
    ShowUser();
}

void TFrmMain::ShowUser()
{
    ui->lblUserID->setText(LoginUserID);
    ui->lblUserNm->setText(QStringLiteral(" ") + LoginUserName);
    static const QStringList ranks{QStringLiteral("一般"), QStringLiteral("更新者"), QStringLiteral("管理者")};
    if (LoginUserRank >= 0 && LoginUserRank < ranks.size())
        ui->lblUserRank->setText(ranks.at(LoginUserRank));
}
