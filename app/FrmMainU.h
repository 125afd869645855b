#pragma once

#include <QWidget>
#include <memory>

namespace Ui {
class TFrmMain;
}

// The main window. Its first showing logs a user in; when nobody logs in it closes, which
// ends the program. For now it shows who is logged in.
class TFrmMain : public QWidget {
    Q_OBJECT
public:
    explicit TFrmMain(QWidget *parent = nullptr);
    ~TFrmMain() override;

    // Brings the window to the front (a second start of the program asks for this).
    void bringToFront();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormFirstShow();
    void ShowUser();

    std::unique_ptr<Ui::TFrmMain> ui;
    bool FShown = false;
};
