#pragma once

#include "ui/FirstShowDialog.h"
#include <QStringList>
#include <memory>

namespace Ui {
class TFrmDspMsg;
}

// Shows a list of lines read-only, for instance the explanation of the exemption
// categories. The caller fills the list and sets it before showing the window.
class TFrmDspMsg : public TFirstShowDialog {
    Q_OBJECT
public:
    explicit TFrmDspMsg(QWidget *parent = nullptr);
    ~TFrmDspMsg() override;

    QStringList _MSG() const { return FslMsg; }
    void set_MSG(const QStringList &lines) { FslMsg = lines; }

protected:
private:
    void FormShow() override;

    std::unique_ptr<Ui::TFrmDspMsg> ui;
    QStringList FslMsg;
};

// The window while it is shown.
extern TFrmDspMsg *FrmDspMsg;

// The three paragraphs that explain the exemption categories ア, イ and ウ.
QStringList AiuHelpLines();
// Shows those paragraphs in the message list window over owner, modally.
void ShowAiuHelp(QWidget *owner);
