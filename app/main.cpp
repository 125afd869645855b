#include "KovoApplication.h"
#include "Log.h"
#include "ProgramStart.h"

int main(int argc, char *argv[])
{
    KovoApplication app(argc, argv);
    app.installJapaneseEnvironment();
    Log::install();
    return RunKovo(app);
}
