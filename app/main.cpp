#include "KovoApplication.h"
#include "ProgramStart.h"

int main(int argc, char *argv[])
{
    KovoApplication app(argc, argv);
    app.installJapaneseEnvironment();
    return RunKovo(app);
}
