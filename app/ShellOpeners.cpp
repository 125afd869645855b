#include "ShellOpeners.h"

#include "FrmMainU.h"
#include "FrmOutRecordU.h"
#include "FrmOutKeikaU.h"
#include "FrmImpEfileU.h"
#include "FrmSelRecordU.h"
#include "FrmMntKanjaU.h"
#include "FrmSelKeikaU.h"
#include "FrmOutCsvJDataU.h"
#include "FrmBackUpU.h"
#include "FrmImpKanjaU.h"
#include "FrmRestoreU.h"
#include "FrmMntMynameU.h"
#include "FrmMntUserU.h"
#include "FrmOutKKMonthU.h"
#include "FrmOutKKSyukeiU.h"
#include "FrmOutKanjaU.h"
#include "FrmOutUserU.h"
#include "FrmInputU.h"
#include "FrmRestraintEndU.h"
#include "FrmSetJogaiU.h"
#include "FrmOutDayRestU.h"

void FillWindowOpeners()
{
    TWindowOpeners &openers = WindowOpeners();
    openers.ExplanationDocument = [](TFrmMain *main, int KNO) { main->PrintExplanation(KNO); };
    openers.ReviewReport = [](QWidget *owner) { OpenReviewRecordReport(owner, 0); };
    openers.ReviewRecordReport = OpenReviewRecordReport;
    openers.ProgressReport = [](QWidget *owner) { OpenProgressRecordReport(owner, 0); };
    openers.ProgressRecordReport = OpenProgressRecordReport;
    openers.EfileImport = ShowEfileImport;
    openers.ReviewRecords = OpenReviewRecords;
    openers.PatientMaintenance = OpenMntKanja;
    openers.ProgressRecords = OpenProgressRecords;
    openers.RestraintCsv = ShowRestraintCsv;
    openers.Backup = ShowBackUp;
    openers.Restore = ShowRestore;
    openers.UserMaintenance = OpenMntUser;
    openers.FacilityName = OpenMntMyname;
    openers.PeriodTally = ShowPeriodTally;
    openers.MonthCalendar = ShowMonthCalendar;
    openers.UserList = ShowUserList;
    openers.PatientList = ShowPatientList;
    openers.CaseEntry = OpenCaseEntry;
    openers.RestraintEnd = OpenRestraintEnd;
    openers.ExclusionDays = OpenSetJogai;
    openers.PatientImport = ShowImpKanja;
    openers.DayCases = ShowDayCases;
}
