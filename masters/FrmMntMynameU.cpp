#include "FrmMntMynameU.h"
#include "ui_FrmMntMynameU.h"

#include "CommonU.h"
#include "Dialogs.h"
#include "ErrorGuard.h"
#include "Session.h"
#include "SystemStore.h"
#include "ShadoLbl.h"
#include "TextTrim.h"
#include "UntDM.h"

#include <QShowEvent>

TFrmMntMyname *FrmMntMyname = nullptr;

namespace {

bool Ask(QWidget *parent, const QString &text)
{
    return Dialogs::question(parent, AppTitle, text, Dialogs::Icon::Information);
}

} // namespace

TFrmMntMyname::TFrmMntMyname(QWidget *parent)
    : TFrmOBase(parent), ui(new Ui::TFrmMntMyname), ADOQ(session().dmMAIN->ADOCPOST)
{
    ui->setupUi(clientArea());
    slblTitle()->setText(QStringLiteral("施設名称登録"));
    addBottomButton(ui->pnlBottomButtons);
    setFixedSize(427, 181);
    connect(ui->bbtnUpdate, &QPushButton::clicked, this, &TFrmMntMyname::bbtnUpdateClick);
}

TFrmMntMyname::~TFrmMntMyname() = default;

void TFrmMntMyname::showEvent(QShowEvent *event)
{
    TFrmOBase::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

// A read that fails here is shown and logged, and the window opens all the same: the name
// can be typed and registered once the database answers again.
void TFrmMntMyname::FormShow()
{
    ErrorGuard::run(this, &session().dmMAIN->ADOCPOST, [&] { LoadMyName(); });
}

// The row is created on the first showing, so that registering only has to update it.
void TFrmMntMyname::LoadMyName()
{
    ADOQ.clear();
    ADOQ.add(QStringLiteral(R"(SELECT * FROM "OVO2"."M_SYSTEM")"));
    ADOQ.add(QStringLiteral(R"( WHERE "CODE" = 20000)"));
    ADOQ.open();
    const bool missing = ADOQ.isEmpty();
    FShownName = missing ? QString() : ADOQ.field(QStringLiteral("STR1")).asString();
    ui->edtMyName->setText(trimBlanks(FShownName));
    ADOQ.close();
    ui->edtMyName->setFocus();
    if (missing)
        SystemStore::EnsureFacilityNameRow(session().dmMAIN->ADOCPOST);
}

void TFrmMntMyname::bbtnUpdateClick()
{
    const QString name = trimBlanks(ui->edtMyName->text());
    if (name.isEmpty() && !Ask(this, QStringLiteral("施設名が未入力ですが登録してよろしいですか？")))
        return;
    if (!Ask(this, QStringLiteral("登録します。よろしいですか？")))
        return;
    // Stored over the name this window showed: another PC's change since is not overwritten.
    if (ErrorGuard::run(this, &session().dmMAIN->ADOCPOST,
                        [&] { SystemStore::SaveFacilityName(session().dmMAIN->ADOCPOST, FShownName, name); }))
        accept();
}

void OpenMntMyname(QWidget *owner)
{
    FrmMntMyname = new TFrmMntMyname(owner);
    FrmMntMyname->exec();
    delete FrmMntMyname;
    FrmMntMyname = nullptr;
}
