#pragma once

#include "components/print/plPrev.h"

#include <QDialog>
#include <QPointer>
#include <exception>
#include <memory>

class QLabel;
class QMenu;
class QToolButton;

namespace Ui {
class TplPrevForm;
}

// The preview window of a print component: its pages one at a time with zoom, page moves,
// copying and printing through the print dialog.
class TplPrevForm : public QDialog, public TplPrevWindow {
    Q_OBJECT
public:
    explicit TplPrevForm(QWidget *parent = nullptr);
    ~TplPrevForm() override;

    // Shows and logs a print job that failed, with the printer's own words.
    static void reportPrintFailure(QWidget *parent, const QString &caption, const std::exception &e);

    TCustomplPrev *plPrev() const { return FPrev; }
    void setplPrev(TCustomplPrev *V) override;

    QWidget *widget() override { return this; }
    void DrawMetaImage() override;
    void PrintBtnClick() override;
    void CloseBtnClick() override;
    void ShowImage(bool visible) override;

    void PrinterSetBtnClick();
    void FirstPageBtnClick();
    void PriorPageBtnClick();
    void NextPageBtnClick();
    void LastPageBtnClick();
    void ZoomDownBtnClick();
    void ZoomUpBtnClick();
    void PageWholeBtnClick();
    void PageWidthBtnClick();
    void ActionPageCopyExecute();
    void ActionDispCopyExecute();
    void ActionHardCopyExecute();

    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void reject() override;

private:
    class Busy;

    void ApplyPrevSettings();
    void ArrangeButtons();
    void InitView();
    void SetButtonEnabled(QToolButton *button, bool flag);
    void PlaceFrameShapes();
    void placeImage(int left, int top, int width, int height);
    void updateScrollRange();
    void setScrollBarsShown(bool shown);
    bool FormCloseQuery();
    TCloseAction FormClose();
    bool closeWindow();
    void Image1MouseDown(QMouseEvent *event);
    void processPendingEvents();
    QSize screenSize() const;

    std::unique_ptr<Ui::TplPrevForm> ui;
    QLabel *m_paperPanel = nullptr;
    QLabel *m_textPanel = nullptr;
    QMenu *PopupMenu1 = nullptr;

    QPointer<TCustomplPrev> FPrev;
    bool fgView = false;
    bool fgStart = false;
    int ImgTop = 0, ImgLeft = 0, ImgWidth = 0, ImgHeight = 0;
    int MouseDownX = 0, MouseDownY = 0;
    bool ImageDragFlag = false;
    QPoint m_settledPos; // where the window stays when it may not be moved
    bool m_placing = false;
    int m_busy = 0; // routines running that let pending events run
    bool m_closePending = false; // a close asked for meanwhile
};
