/*
 * Version dialog. The constructor sets the icons and routes the mail label's and small picture's
 * events through eventFilter. FormShow writes the name and version into their labels, so a name
 * given through set_Name shows only if it is set before FormShow runs.
 */
#include "app/FrmVerU.h"
#include "ui_FrmVerU.h"

#include "app/Version.h"
#include "platform/widgets/Shell.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStyle>
#include <QUrl>

TFrmVer::TFrmVer(QWidget *parent) : TFirstShowDialog(parent), ui(new Ui::TFrmVer)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Uses a standard style icon when the application has no window icon, so the 48-pixel picture
    // still shows an icon.
    const QIcon icon = QApplication::windowIcon().isNull() ? style()->standardIcon(QStyle::SP_ComputerIcon)
                                                           : QApplication::windowIcon();
    ui->Image1->setPixmap(icon.pixmap(48, 48));
    ui->Image2->setPixmap(style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(16, 16));
    ui->lblMail->setCursor(Qt::PointingHandCursor);
    // A label has no click signal of its own, so both widgets are filtered here and eventFilter
    // catches the mouse release.
    ui->lblMail->installEventFilter(this);
    ui->Image2->installEventFilter(this);
    connect(ui->btnOK, &QPushButton::clicked, this, &QDialog::accept);
}

TFrmVer::~TFrmVer() = default;

QString TFrmVer::GetVersionText()
{
    return EXEVersionData.ProductVersion;
}

void TFrmVer::FormShow()
{
    ui->lblName->setText(FstrName);
    ui->lblVer->setText(GetVersionText());
}

// The mail label lights up blue under the mouse; a click on it or its picture opens the
// mail client on the support mailbox.
bool TFrmVer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->lblMail && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
        QPalette pal = ui->lblMail->palette();
        pal.setColor(QPalette::WindowText,
                     event->type() == QEvent::Enter ? QColor(0x00, 0x00, 0xFF) : palette().color(QPalette::WindowText));
        ui->lblMail->setPalette(pal);
    }
    if ((watched == ui->lblMail || watched == ui->Image2) && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        lblMailClick();
        // Returning true consumes the release, so the watched widget gets no further handling of
        // it.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmVer::lblMailClick()
{
    Shell::openUrl(QUrl(QStringLiteral("mailto:") + SupportMailAddress()));
}
