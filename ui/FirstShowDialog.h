#pragma once

#include <QDialog>

class DbConnection;

// A dialog that prepares what it shows once, on its first showing: a derived window puts that
// work into FormShow() instead of overriding showEvent. By then the window has its size and is
// visible, so a message box it raises has its owner on screen.
class TFirstShowDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;

protected:
    // The program's connection, on which the window reads and writes.
    DbConnection &db() const;
    // Runs once, when the window is first shown.
    virtual void FormShow() { }
    // Runs once before FormShow(): what a base window completes once its form is built.
    virtual void BaseShow() { }
    void showEvent(QShowEvent *event) override;

private:
    bool FShown = false;
};
