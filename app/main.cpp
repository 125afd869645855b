/*
 * Entry point: forbids core dumps, installs the Japanese environment and logging, then hands over
 * to RunKovo.
 */
#include "app/ProgramStart.h"
#include "platform/core/CoreDumps.h"
#include "platform/core/Log.h"
#include "platform/widgets/KovoApplication.h"

int main(int argc, char *argv[])
{
    forbidCoreDumps();
    KovoApplication app(argc, argv);
    app.installJapaneseEnvironment();
    Log::install();
    return RunKovo(app);
}
