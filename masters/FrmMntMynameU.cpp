#include "masters/FrmMntMynameU.h"
#include "ui_FrmMntMynameU.h"

#include "components/controls/ShadoLbl.h"
#include "data/SystemStore.h"
#include "platform/core/TextTrim.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/ErrorGuard.h"
#include "session/CommonU.h"
#include "session/Session.h"

TFrmMntMyname *FrmMntMyname = nullptr;

namespace {

bool Ask(QWidget *parent, const QString &text)
{
    return Dialogs::question(parent, AppTitle, text, Dialogs::Icon::Information);
}

} // namespace

TFrmMntMyname::TFrmMntMyname(QWidget *parent) : TFrmOBase(parent), ui(new Ui::TFrmMntMyname)
{
    ui->setupUi(clientArea());
    slblTitle()->setText(QStringLiteral("施設名称登録"));
    addBottomButton(ui->pnlBottomButtons);
    setFixedSize(427, 181);
    connect(ui->bbtnUpdate, &QPushButton::clicked, this, &TFrmMntMyname::bbtnUpdateClick);
}

TFrmMntMyname::~TFrmMntMyname() = default;

// A read that fails here is shown and logged, and the window opens all the same: the name
// can be typed and registered once the database answers again.
void TFrmMntMyname::FormShow()
{
    ErrorGuard::run(this, &db(), [&] { LoadMyName(); });
}

// The row is created on the first showing, so that registering only has to update it.
void TFrmMntMyname::LoadMyName()
{
    const std::optional<QString> stored = SystemStore::FacilityName(db());
    FShownName = stored.value_or(QString());
    ui->edtMyName->setText(trimBlanks(FShownName));
    ui->edtMyName->setFocus();
    if (!stored)
        SystemStore::EnsureFacilityNameRow(db());
}

void TFrmMntMyname::bbtnUpdateClick()
{
    const QString name = trimBlanks(ui->edtMyName->text());
    if (name.isEmpty() && !Ask(this, QStringLiteral("施設名が未入力ですが登録してよろしいですか？")))
        return;
    if (!Ask(this, QStringLiteral("登録します。よろしいですか？")))
        return;
    // Stored over the name this window showed: another PC's change since is not overwritten.
    if (ErrorGuard::run(this, &db(), [&] { SystemStore::SaveFacilityName(db(), FShownName, name); }))
        accept();
}

void OpenMntMyname(QWidget *owner)
{
    FrmMntMyname = new TFrmMntMyname(owner);
    FrmMntMyname->exec();
    delete FrmMntMyname;
    FrmMntMyname = nullptr;
}
