/*
 * Menu form whose two buttons each open a window through the shared window table, passing the form
 * as owner. The width is fixed at 367 pixels and the height follows the laid-out buttons.
 */
#include "app/FrmTokeiU.h"
#include "ui_FrmTokeiU.h"

#include "components/controls/ShadoLbl.h"
#include "ui/WindowOpeners.h"

TFrmTokei::TFrmTokei(QWidget *parent) : TFrmOBase(parent), ui(new Ui::TFrmTokei)
{
    ui->setupUi(clientArea());
    slblTitle()->setText(QStringLiteral("統計メニュー"));
    setFixedSize(367, sizeHint().height());
    connect(ui->bbtn01, &QPushButton::clicked, this, &TFrmTokei::bbtn01Click);
    connect(ui->bbtn02, &QPushButton::clicked, this, &TFrmTokei::bbtn02Click);
}

TFrmTokei::~TFrmTokei() = default;

void TFrmTokei::bbtn01Click()
{
    OpenWindow(WindowOpeners().EfileImport, this);
}

void TFrmTokei::bbtn02Click()
{
    OpenWindow(WindowOpeners().RestraintCsv, this);
}
