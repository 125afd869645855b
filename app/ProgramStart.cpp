/*
 * RunKovo reads the version record, fills the window table and prepares the data source before
 * anything else. Only then does it claim the single-instance lock, create the data module and main
 * window, and enter the event loop. A second copy signals the running one to come forward and
 * exits with 0.
 */
#include "app/ProgramStart.h"

#include "app/FrmDBSettingU.h"
#include "app/FrmMainU.h"
#include "app/ShellOpeners.h"
#include "app/Version.h"
#include "platform/core/IniFile.h"
#include "platform/core/Log.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/KovoApplication.h"
#include "platform/widgets/SingleInstance.h"
#include "session/CommonU.h"
#include "session/Session.h"
#include "session/UntDM.h"

#include <QTimer>

bool PrepareDataSource()
{
    session().SettingsDir = GetAppDataPath();
    if (!session().SettingsDir.endsWith(u'/'))
        session().SettingsDir += u'/';
    // Settings sit in an OVO2 subfolder of the app data path, and the slash check leaves exactly
    // one separator before it.
    session().SettingsDir += QStringLiteral("OVO2/");

    // A settings file that is no settings file of this system stops the start: nothing is
    // read from it or written over it.
    const QString refusal = IniFile(SettingsFilePath()).refusalText();
    if (!refusal.isEmpty()) {
        Log::failure(QStringLiteral("PrepareDataSource"), refusal);
        Dialogs::warning(nullptr, AppTitle, refusal);
        return false;
    }
    LoadDBSettings();
    // A stored data source skips the dialog, and only a newly entered one is saved.
    if (!session().DBSource.isEmpty())
        return true;
    if (!ShowDBSetting())
        return false;
    SaveDBSettings();
    return true;
}

int RunKovo(KovoApplication &app)
{
    ReadVersionData();
    Dialogs::setApplicationTitle(AppTitle);
    FillWindowOpeners();
    if (!PrepareDataSource())
        return 0;

    SingleInstance instance(QStringLiteral("prjKovoLock"));
    if (!instance.acquire()) {
        instance.signalRunningInstance();
        return 0;
    }

    TdmMAIN dm;
    session().dmMAIN = &dm;
    TFrmMain main;
    QObject::connect(&instance, &SingleInstance::raiseRequested, &main, &TFrmMain::bringToFront);
    QTimer::singleShot(0, &main, &TFrmMain::Start);
    const int code = app.exec();
    // Cleared before dm is destroyed at the end of this function, so the session stops pointing at
    // it.
    session().dmMAIN = nullptr;
    return code;
}
