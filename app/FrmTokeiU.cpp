#include "FrmTokeiU.h"
#include "ui_FrmTokeiU.h"

#include "WindowOpeners.h"

TFrmTokei::TFrmTokei(QWidget *parent) : QDialog(parent), ui(new Ui::TFrmTokei)
{
    ui->setupUi(this);
    setFixedSize(size());
    connect(ui->bbtn01, &QPushButton::clicked, this, &TFrmTokei::bbtn01Click);
    connect(ui->bbtn02, &QPushButton::clicked, this, &TFrmTokei::bbtn02Click);
    connect(ui->bbtnClose, &QPushButton::clicked, this, &QDialog::reject);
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
