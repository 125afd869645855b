#include "CoreDumps.h"
#include "KovoApplication.h"
#include "Log.h"
#include "ProgramStart.h"

int main(int argc, char *argv[])
{
    forbidCoreDumps();
    KovoApplication app(argc, argv);
    app.installJapaneseEnvironment();
    Log::install();
    return RunKovo(app);
}
