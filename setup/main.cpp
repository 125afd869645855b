#include "DbConnection.h"
#include "FrmFstMainU.h"
#include "KovoApplication.h"

int main(int argc, char *argv[])
{
    KovoApplication app(argc, argv);
    app.installJapaneseEnvironment();
    DbConnection ADOCPOST;
    TFrmFstMain window(ADOCPOST);
    window.show();
    return app.exec();
}
