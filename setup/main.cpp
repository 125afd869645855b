#include "DbConnection.h"
#include "Dialogs.h"
#include "FrmFstMainU.h"
#include "KovoApplication.h"

int main(int argc, char *argv[])
{
    KovoApplication app(argc, argv);
    app.installJapaneseEnvironment();
    Dialogs::setApplicationTitle(QStringLiteral("Kovo"));
    DbConnection ADOCPOST;
    TFrmFstMain window(ADOCPOST);
    window.show();
    return app.exec();
}
