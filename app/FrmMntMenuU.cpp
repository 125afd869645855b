#include "FrmMntMenuU.h"
#include "ui_FrmMntMenuU.h"

#include "CommonU.h"
#include "WindowOpeners.h"

TFrmMntMenu::TFrmMntMenu(QWidget *parent) : QDialog(parent), ui(new Ui::TFrmMntMenu)
{
    ui->setupUi(this);
    setFixedSize(size());
    connect(ui->bbtn01, &QPushButton::clicked, this, &TFrmMntMenu::bbtn01Click);
    connect(ui->bbtn02, &QPushButton::clicked, this, &TFrmMntMenu::bbtn02Click);
    connect(ui->bbtn03, &QPushButton::clicked, this, &TFrmMntMenu::bbtn03Click);
    connect(ui->bbtn04, &QPushButton::clicked, this, &TFrmMntMenu::bbtn04Click);
    connect(ui->bbtnClose, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmMntMenu::~TFrmMntMenu() = default;

void TFrmMntMenu::bbtn01Click()
{
    if (CheckRank(this, 1, RankUpdaterRefusal))
        OpenWindow(WindowOpeners().UserMaintenance, this);
}

void TFrmMntMenu::bbtn02Click()
{
    OpenWindow(WindowOpeners().PatientMaintenance, this);
}

void TFrmMntMenu::bbtn03Click()
{
    if (CheckRank(this, 1, RankUpdaterRefusal))
        OpenWindow(WindowOpeners().PatientImport, this);
}

void TFrmMntMenu::bbtn04Click()
{
    if (CheckRank(this, 2, RankAdminMenuRefusal))
        OpenWindow(WindowOpeners().FacilityName, this);
}
