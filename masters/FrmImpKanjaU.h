#pragma once

#include "masters/PatientImport.h"
#include "platform/widgets/FileDialog.h"
#include "ui/FrmOBaseDlgU.h"

#include <QStringList>
#include <memory>

class QComboBox;
class TextFileRefused;

namespace Ui {
class TFrmImpKanja;
}

// Adds patients to the patient master from a CSV file whose columns the user maps to the
// thirteen patient fields; rejected rows are listed in the error list window.
class TFrmImpKanja : public TFrmOBaseDlg {
    Q_OBJECT
public:
    explicit TFrmImpKanja(QWidget *parent = nullptr);
    ~TFrmImpKanja() override;

protected:
    void FormShow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void InitImport();
    void LoadCsvHeader(const QString &path);
    void RefuseFile(const TextFileRefused &e);
    void ResetLists(const QStringList &columns);
    bool CheckInput();
    void ImportPatients();
    void SaveSettings();
    TPatientMapping Mapping() const;

    void SpeedButton1Click();
    void edtPathExit();
    void bbtnUpdateClick();

    std::unique_ptr<Ui::TFrmImpKanja> ui;
    QComboBox *cmbFld[PatientFieldCount];
    QStringList FstrlLog;
    QString FstrPath; // the file whose first line fills the lists
    // Its FileName is the chosen file: browsed, typed or stored.
    TFileDialog opdCsv{TFileDialog::Open};
};

// Opens the import window modally.
void ShowImpKanja(QWidget *owner);
