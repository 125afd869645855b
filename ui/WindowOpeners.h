#pragma once

#include <QDate>
#include <functional>

class QWidget;

// How the main window, the menus and the windows of one subsystem reach the windows of
// another (case records, masters, statistics, reports) without including them: the
// program's shell fills every entry at start (FillWindowOpeners), so a window links only
// the layers below it. An empty entry (a test that links one subsystem alone) opens
// nothing, and the caller stops after its own checks. Every opener creates its window,
// shows it modally and releases it.
struct TWindowOpeners {
    // Case entry: KNO 0 registers a new case. True on OK, KNO then holds the saved case.
    std::function<bool(QWidget *owner, int &KNO)> CaseEntry;
    // End of a case; true on OK.
    std::function<bool(QWidget *owner, int KNO)> RestraintEnd;
    // Progress-record and review-record lists of a case.
    std::function<void(QWidget *owner, int KNO)> ProgressRecords;
    std::function<void(QWidget *owner, int KNO)> ReviewRecords;
    // Exclusion days of a case, opened from the record windows; DTE is the day to preselect
    // (a null date: today). The opener re-reads its marks afterwards.
    std::function<void(QWidget *owner, int KNO, const QDate &DTE)> ExclusionDays;
    // The review-record report, opened from the record list for its case.
    std::function<void(QWidget *owner, int KNO)> ReviewRecordReport;
    // The progress-record report, opened from the record list for its case.
    std::function<void(QWidget *owner, int KNO)> ProgressRecordReport;
    // Draws the explanation document of a case and shows its preview.
    std::function<void(QWidget *owner, int KNO)> ExplanationDocument;

    // Masters (settings menu).
    std::function<void(QWidget *owner)> UserMaintenance;
    std::function<void(QWidget *owner)> PatientMaintenance;
    std::function<void(QWidget *owner)> PatientImport;
    std::function<void(QWidget *owner)> FacilityName;
    // User and patient lists, opened from the two maintenance windows.
    std::function<void(QWidget *owner)> UserList;
    std::function<void(QWidget *owner)> PatientList;
    // Statistics menu.
    std::function<void(QWidget *owner)> EfileImport;
    std::function<void(QWidget *owner)> RestraintCsv;
    // Print menu; the two record reports open on every case.
    std::function<void(QWidget *owner)> ReviewReport;
    std::function<void(QWidget *owner)> ProgressReport;
    std::function<void(QWidget *owner)> PeriodTally;
    std::function<void(QWidget *owner)> DayCases;
    std::function<void(QWidget *owner)> MonthCalendar;
    // Database menu of the main window.
    std::function<void(QWidget *owner)> Backup;
    std::function<void(QWidget *owner)> Restore;
};

// The one table of the process.
inline TWindowOpeners &WindowOpeners()
{
    static TWindowOpeners openers;
    return openers;
}

// Opens a window through its entry; nothing happens while the window is not built.
inline void OpenWindow(const std::function<void(QWidget *)> &opener, QWidget *owner)
{
    if (opener)
        opener(owner);
}
