#pragma once

#include "ui/FirstShowDialog.h"
#include <QStringList>
#include <memory>

namespace Ui {
class TFrmDspErrLog;
}

// The rejected rows of an import, one line each, editable and savable as a text file.
// Esc saves, as the save button does, and then closes; " 閉じる" only closes.
class TFrmDspErrLog : public TFirstShowDialog {
    Q_OBJECT
public:
    explicit TFrmDspErrLog(QWidget *parent = nullptr);
    ~TFrmDspErrLog() override;

    void set_ERRLOG(const QStringList &lines) { FERRLOG = lines; }
    void set_SAVEFLG(bool save) { FSAVEFLG = save; }

protected:
    void FormShow() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void bbtnLogSaveClick();

    std::unique_ptr<Ui::TFrmDspErrLog> ui;
    QStringList FERRLOG;
    bool FSAVEFLG = false;
};

// Writes text as the error list file: CP932, CR LF after every line.
// False when the file cannot be written.
bool WriteErrorLogFile(const QString &path, const QString &text);
