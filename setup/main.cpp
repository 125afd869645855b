#include "platform/core/CoreDumps.h"
#include "platform/core/DbConnection.h"
#include "platform/core/Log.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/KovoApplication.h"
#include "setup/FrmFstMainU.h"

int main(int argc, char *argv[])
{
    forbidCoreDumps();
    KovoApplication app(argc, argv);
    app.installJapaneseEnvironment();
    Log::install(QStringLiteral("prjKovoUpd.log"));
    Dialogs::setApplicationTitle(QStringLiteral("Kovo"));
    DbConnection ADOCPOST;
    TFrmFstMain window(ADOCPOST);
    window.show();
    return app.exec();
}
