#pragma once

#include "FrmOBaseU.h"
#include "PgClient.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

// What the backup and restore windows have in common: the connection fields kept in the
// settings section "BACKUP", their checks, and the run of a client program during which
// the window cannot be closed.
class TFrmPgClient : public TFrmOBase {
    Q_OBJECT
public:
    explicit TFrmPgClient(QWidget *parent = nullptr);

protected:
    struct Controls {
        QLineEdit *edtServer = nullptr;
        QLineEdit *edtDb = nullptr;
        QLineEdit *edtPort = nullptr;
        QLineEdit *edtUser = nullptr;
        QLineEdit *edtPass = nullptr;
        QLineEdit *edtExePath = nullptr;
        QCheckBox *cbPostVer = nullptr;
        QPushButton *bbtnBackUp = nullptr;
    };
    // A button of the bottom band.
    static QPushButton *BandButton(const QString &text, const QString &name);
    // Called by the derived window once its form is set up.
    void setControls(const Controls &controls) { c = controls; }

    // Settings of the connection fields and of the program path under exeKey.
    void LoadConnectionSettings(const QString &exeKey);
    void SaveConnectionSettings(const QString &exeKey);

    // The checks of the connection fields and the program path, in this order; the first
    // failure is a warning headed caption and takes the focus to its field.
    bool CheckConnectionInput(const QString &caption, const QString &noProgram,
                              const QString &wrongProgram);
    void refuse(const QString &caption, QWidget *field, const QString &text);

    TPgConnection Connection() const;
    // Adds the connection to the password file (throws when it cannot be written).
    void WritePgPass();
    // While one lives, a client program runs: the run button is off and the window
    // cannot be closed.
    class RunningGuard {
    public:
        explicit RunningGuard(TFrmPgClient *window);
        ~RunningGuard();
        RunningGuard(const RunningGuard &) = delete;
        RunningGuard &operator=(const RunningGuard &) = delete;

    private:
        TFrmPgClient *m_window;
    };
    // Runs the program at edtExePath (inside a RunningGuard). Empty when it succeeded,
    // else what went wrong.
    QString RunClient(const QStringList &arguments);

    void closeEvent(QCloseEvent *event) override;
    void reject() override;

    Controls c;

private:
    bool FRunning = false;
};
