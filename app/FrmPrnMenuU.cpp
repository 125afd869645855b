#include "FrmPrnMenuU.h"
#include "ui_FrmPrnMenuU.h"

#include "WindowOpeners.h"

TFrmPrnMenu::TFrmPrnMenu(QWidget *parent) : QDialog(parent), ui(new Ui::TFrmPrnMenu)
{
    ui->setupUi(this);
    setFixedSize(size());
    connect(ui->bbtn01, &QPushButton::clicked, this, &TFrmPrnMenu::bbtn01Click);
    connect(ui->bbtn02, &QPushButton::clicked, this, &TFrmPrnMenu::bbtn02Click);
    connect(ui->bbtn03, &QPushButton::clicked, this, &TFrmPrnMenu::bbtn03Click);
    connect(ui->bbtn04, &QPushButton::clicked, this, &TFrmPrnMenu::bbtn04Click);
    connect(ui->bbtn05, &QPushButton::clicked, this, &TFrmPrnMenu::bbtn05Click);
    connect(ui->bbtnClose, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmPrnMenu::~TFrmPrnMenu() = default;

void TFrmPrnMenu::bbtn01Click()
{
    OpenWindow(WindowOpeners().ReviewReport, this);
}

void TFrmPrnMenu::bbtn02Click()
{
    OpenWindow(WindowOpeners().ProgressReport, this);
}

void TFrmPrnMenu::bbtn03Click()
{
    OpenWindow(WindowOpeners().PeriodTally, this);
}

void TFrmPrnMenu::bbtn04Click()
{
    OpenWindow(WindowOpeners().DayCases, this);
}

void TFrmPrnMenu::bbtn05Click()
{
    OpenWindow(WindowOpeners().MonthCalendar, this);
}
