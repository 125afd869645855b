/*
 * Assigns the entries of the shared window table, so that code holding only the table can open
 * these windows by entry name. Two entries wrap a record-taking opener with a fixed second
 * argument of 0, giving a one-argument opener beside the record-taking one.
 */
#include "app/ShellOpeners.h"

#include "cases/ExplanationSheet.h"
#include "cases/FrmInputU.h"
#include "cases/FrmRestraintEndU.h"
#include "cases/FrmSelKeikaU.h"
#include "cases/FrmSelRecordU.h"
#include "cases/FrmSetJogaiU.h"
#include "masters/FrmBackUpU.h"
#include "masters/FrmImpEfileU.h"
#include "masters/FrmImpKanjaU.h"
#include "masters/FrmMntKanjaU.h"
#include "masters/FrmMntMynameU.h"
#include "masters/FrmMntUserU.h"
#include "masters/FrmOutCsvJDataU.h"
#include "masters/FrmRestoreU.h"
#include "reports/FrmOutDayRestU.h"
#include "reports/FrmOutKKMonthU.h"
#include "reports/FrmOutKKSyukeiU.h"
#include "reports/FrmOutKanjaU.h"
#include "reports/FrmOutKeikaU.h"
#include "reports/FrmOutRecordU.h"
#include "reports/FrmOutUserU.h"

void FillWindowOpeners()
{
    // This is the same static table that WindowOpeners returns everywhere, so the assignments here
    // replace the entries it was first built with.
    TWindowOpeners &openers = WindowOpeners();
    openers.ExplanationDocument = ShowExplanationDocument;
    // The plain report entry calls the same opener as ReviewRecordReport with 0 as its second
    // argument; the progress pair below is built the same way.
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
