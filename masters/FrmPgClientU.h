#pragma once

#include "masters/PgClient.h"
#include "ui/FrmOBaseU.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// What the backup and restore windows have in common: the client program's path and the
// server-version box kept in the settings section "BACKUP", their checks, and the run of a
// client program during which the window cannot be closed, its progress shows and the stop
// button ends it.
class TFrmPgClient : public TFrmOBase {
    Q_OBJECT
public:
    explicit TFrmPgClient(QWidget *parent = nullptr);

protected:
    struct Controls {
        QLineEdit *edtExePath = nullptr;
        QCheckBox *cbPostVer = nullptr;
        QPushButton *bbtnBackUp = nullptr;
        QLabel *lblProgress = nullptr;
    };
    // A button of the bottom band.
    static QPushButton *BandButton(const QString &text, const QString &name);
    // Called by the derived window once its form is set up; adds the stop button.
    void setControls(const Controls &controls);
    // Fills an empty program path with the installed client program.
    void OfferInstalledProgram(const QString &name);

    // Settings of the program path (under exeKey) and of the server-version box.
    void LoadProgramSettings(const QString &exeKey);
    void SaveProgramSettings(const QString &exeKey);

    // The checks of the program path; a failure is a warning headed caption and takes the
    // focus to the field.
    bool CheckProgramInput(const QString &caption, const QString &noProgram, const QString &wrongProgram);
    void refuse(const QString &caption, QWidget *field, const QString &text);
    // While one lives, the window works: the run button is off, the stop button on (until
    // StopNoLonger), and the window cannot be closed.
    class RunningGuard {
    public:
        explicit RunningGuard(TFrmPgClient *window);
        ~RunningGuard();
        RunningGuard(const RunningGuard &) = delete;
        RunningGuard &operator=(const RunningGuard &) = delete;

    private:
        TFrmPgClient *m_window;
    };
    // Runs the program at edtExePath (inside a RunningGuard) with the TLS checks of the
    // program's data source and the password file passFile (none: libpq's own); the stop
    // button ends it.
    ChildResult RunClient(const QStringList &arguments, const QString &passFile = QString());
    // Configures the next RunClient: its standard output and its measure of progress.
    ChildRun &Child() { return m_child; }
    // The progress line.
    void ShowProgress(const QString &text);
    // From here on the stop button is off: what remains is short and must not be cut.
    void StopNoLonger();
    bool StopPressed() const { return FStopPressed; }

    void closeEvent(QCloseEvent *event) override;
    void reject() override;

    Controls c;

private:
    void bbtnStopClick();
    void setFieldsEnabled(bool enabled);

    bool FRunning = false;
    bool FStopPressed = false;
    QPushButton *bbtnStop;
    ChildRun m_child;
};
