#include "CoreDumps.h"
#include "DbConnection.h"
#include "Dialogs.h"
#include "FrmFstMainU.h"
#include "KovoApplication.h"
#include "Log.h"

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
