/*
 * Shows the settings menu as a fixed-width window of four buttons, each opening one maintenance
 * window with this menu as owner. The constructor lays the generated form into the base window's
 * client area and wires each button to its handler. Three handlers first ask CheckRank for a rank,
 * passing the matching refusal text, and open nothing when it refuses; bbtn02 opens with no rank
 * test.
 */
#include "app/FrmMntMenuU.h"
#include "ui_FrmMntMenuU.h"

#include "components/controls/ShadoLbl.h"
#include "session/CommonU.h"
#include "ui/RankCheck.h"
#include "ui/WindowOpeners.h"

TFrmMntMenu::TFrmMntMenu(QWidget *parent) : TFrmOBase(parent), ui(new Ui::TFrmMntMenu)
{
    ui->setupUi(clientArea());
    slblTitle()->setText(QStringLiteral("設定関係メニュー"));
    setFixedSize(367, sizeHint().height());
    connect(ui->bbtn01, &QPushButton::clicked, this, &TFrmMntMenu::bbtn01Click);
    connect(ui->bbtn02, &QPushButton::clicked, this, &TFrmMntMenu::bbtn02Click);
    connect(ui->bbtn03, &QPushButton::clicked, this, &TFrmMntMenu::bbtn03Click);
    connect(ui->bbtn04, &QPushButton::clicked, this, &TFrmMntMenu::bbtn04Click);
}

TFrmMntMenu::~TFrmMntMenu() = default;

void TFrmMntMenu::bbtn01Click()
{
    if (CheckRank(this, TUserRank::Updater, RankUpdaterRefusal))
        OpenWindow(WindowOpeners().UserMaintenance, this);
}

void TFrmMntMenu::bbtn02Click()
{
    OpenWindow(WindowOpeners().PatientMaintenance, this);
}

void TFrmMntMenu::bbtn03Click()
{
    if (CheckRank(this, TUserRank::Updater, RankUpdaterRefusal))
        OpenWindow(WindowOpeners().PatientImport, this);
}

void TFrmMntMenu::bbtn04Click()
{
    if (CheckRank(this, TUserRank::Administrator, RankAdminMenuRefusal))
        OpenWindow(WindowOpeners().FacilityName, this);
}
