/*
 * Shows the print menu: a fixed-width window whose five buttons each open one report window
 * through WindowOpeners, with this menu as owner. The constructor places the generated form in the
 * base window's client area, sets the title and wires the buttons. The width is fixed at 367 while
 * the height follows the form's size hint, and no handler tests a user rank.
 */
#include "app/FrmPrnMenuU.h"
#include "ui_FrmPrnMenuU.h"

#include "components/controls/ShadoLbl.h"
#include "ui/WindowOpeners.h"

TFrmPrnMenu::TFrmPrnMenu(QWidget *parent) : TFrmOBase(parent), ui(new Ui::TFrmPrnMenu)
{
    ui->setupUi(clientArea());
    slblTitle()->setText(QStringLiteral("印刷関係メニュー"));
    setFixedSize(367, sizeHint().height());
    connect(ui->bbtn01, &QPushButton::clicked, this, &TFrmPrnMenu::bbtn01Click);
    connect(ui->bbtn02, &QPushButton::clicked, this, &TFrmPrnMenu::bbtn02Click);
    connect(ui->bbtn03, &QPushButton::clicked, this, &TFrmPrnMenu::bbtn03Click);
    connect(ui->bbtn04, &QPushButton::clicked, this, &TFrmPrnMenu::bbtn04Click);
    connect(ui->bbtn05, &QPushButton::clicked, this, &TFrmPrnMenu::bbtn05Click);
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
