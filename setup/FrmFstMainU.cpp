#include "setup/FrmFstMainU.h"
#include "ui_FrmFstMainU.h"

#include "components/controls/ShadoLbl.h"
#include "platform/core/DbConnection.h"
#include "platform/core/DbError.h"
#include "platform/core/IniFile.h"
#include "platform/core/Log.h"
#include "platform/core/TextTrim.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/ErrorGuard.h"
#include "platform/widgets/UiHelpers.h"
#include "schema/DatabaseSetup.h"
#include "setup/SetupSettings.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QTextStream>

namespace {

const QString kCaption = QStringLiteral("Kovo");

void setColours(QWidget *widget, const QColor &background, const QColor &text = QColor())
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, background);
    if (text.isValid())
        palette.setColor(QPalette::WindowText, text);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace

// Every failure the tool shows is also logged, with what the log adds (never shown).
void TFrmFstMain::warnFailure(const QString &text, const QString &detail)
{
    Log::failure(ErrorGuard::currentOperation(this), text, detail);
    Dialogs::warning(this, kCaption, text);
}

TFrmFstMain::TFrmFstMain(DbConnection &ADOCPOST, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::TFrmFstMain>()), m_ADOCPOST(ADOCPOST)
{
    ui->setupUi(this);
    setFixedSize(size());
    centreOnScreen(this);

    // Title band: navy at the top to blue at the bottom, white text without copies.
    QFont titleFont(QStringLiteral("ＭＳ Ｐゴシック"));
    titleFont.setPixelSize(16);
    ui->slblTitle->setFont(titleFont);
    setColours(ui->slblTitle, QColor(0, 0, 0xFF), Qt::white);
    ui->slblTitle->shadow()->setVisible(false);
    ui->slblTitle->highlight()->setVisible(false);
    for (TShadowLabel *label : {ui->slblOdbc, ui->slblRole}) {
        setColours(label, QColor(0, 0, 0x80), Qt::white);
        label->shadow()->setVisible(false);
        label->highlight()->setVisible(false);
    }

    setColours(ui->pnlMain, QColor(0xFF, 0xFB, 0xF0));
    setColours(ui->lblMsg, Qt::white);
    setColours(ui->pnlBottom, QColor(0xDD, 0xFF, 0xDD));
    setInputMethodOff(ui->edtOdbc);
    setInputMethodOff(ui->edtRole);
    // Enter after typing the data source name runs the setup, as a click on "実　行". The keys
    // of the buttons are those of the application's windows: F2 for the first of the bottom
    // band (keyPressEvent), Esc to close; Tab reaches them too, and Enter or Space presses the
    // one in focus.
    new EnterPresses(ui->edtOdbc, ui->bbtnUpdate);
    new EscapeCloses(this);
    for (QPushButton *button : {ui->bbtnUpdate, ui->bbtnClose})
        button->setAutoDefault(true);

    connect(ui->bbtnUpdate, &QPushButton::clicked, this, &TFrmFstMain::bbtnUpdateClick);
    connect(ui->bbtnClose, &QPushButton::clicked, this, &TFrmFstMain::bbtnCloseClick);
}

TFrmFstMain::~TFrmFstMain() = default;

void TFrmFstMain::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        LoadDataSourceName();
}

// While a run is going the window stays: the close button is off and so is this.
void TFrmFstMain::closeEvent(QCloseEvent *event)
{
    if (m_running)
        event->ignore();
    else
        QWidget::closeEvent(event);
}

// F2 from any of the window's controls, none of which uses it itself.
void TFrmFstMain::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F2 && event->modifiers() == Qt::NoModifier && ui->bbtnUpdate->isEnabled()) {
        ui->bbtnUpdate->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFrmFstMain::LoadDataSourceName()
{
    ui->edtOdbc->setText(SetupSettings::dataSourceName());
    ui->edtRole->setText(SetupSettings::formerWardRole());
}

void TFrmFstMain::bbtnCloseClick()
{
    close();
}

void TFrmFstMain::bbtnUpdateClick()
{
    if (!Dialogs::question(this, kCaption, QStringLiteral("実行します。よろしいですか？"), Dialogs::Icon::Information))
        return;
    ui->bbtnClose->setEnabled(false);
    m_running = true;
    const bool done = ConnectDatabase() && UpdateDatabase();
    m_running = false;
    if (done) {
        Dialogs::information(this, kCaption, QStringLiteral("正常に終了しました。"));
        if (!m_usersHint.isEmpty()) {
            // Also on the terminal of whoever started the tool from a script.
            QTextStream(stdout) << m_usersHint << Qt::endl;
            Dialogs::information(this, kCaption, m_usersHint);
        }
        close();
        return;
    }
    ui->bbtnClose->setEnabled(true);
}

// As "postgres" whatever user the data source names for the wards, with no password of the
// tool's own: the data source supplies it (its own entry or the libpq password file).
bool TFrmFstMain::ConnectDatabase()
{
    const QString source = trimBlanks(ui->edtOdbc->text());
    if (source.isEmpty()) {
        Dialogs::warning(this, kCaption, QStringLiteral("データソース名が入力されていません。"));
        ui->edtOdbc->setFocus();
        return false;
    }
    try {
        if (!m_ADOCPOST.isOpen())
            m_ADOCPOST.open(source, QString(), QStringLiteral("postgres"));
    } catch (const std::exception &e) {
        const auto *db = dynamic_cast<const DbError *>(&e);
        warnFailure(QStringLiteral("データベースに接続できません。\r\nデータソースを確認してください。\r\nエラー内容: ")
                        + (db ? db->text() : QString::fromUtf8(e.what())),
                    ErrorGuard::logDetail(e));
        return false;
    }
    return true;
}

bool TFrmFstMain::UpdateDatabase()
{
    CursorGuard cursor;
    // The initial password must not fall back to the delivered one unnoticed.
    const QString refusal = IniFile(SetupSettings::toolSettingsPath()).refusalText();
    if (!refusal.isEmpty()) {
        warnFailure(refusal, QString());
        return false;
    }
    DatabaseSetup setup(m_ADOCPOST, SetupSettings::initialPassword(), trimBlanks(ui->edtRole->text()));
    m_usersHint.clear();
    setup.onProgress = [this](const QString &text) {
        ui->lblMsg->setText(text);
        // Repaint the progress line; clicks wait until the run is over.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    if (const auto failure = setup.run()) {
        warnFailure(*failure, setup.failureDetail());
        return false;
    }
    m_usersHint = UsersHint(setup.initialAdministrator(), setup.usersWithoutLogin());
    return true;
}

// Who logs in first, with the initial password; and the users whose passwords stayed with the
// older version, who log in once an administrator has given them one in user maintenance.
QString TFrmFstMain::UsersHint(const QString &initialAdministrator, const QStringList &withoutLogin)
{
    QStringList lines;
    if (!initialAdministrator.isEmpty())
        lines << QStringLiteral("管理者「%1」は初期パスワードでログインし、新しいパスワードを設定してください。")
                     .arg(initialAdministrator);
    if (!withoutLogin.isEmpty())
        lines << QStringLiteral("次のユーザーは、管理者がユーザーマスタメンテナンスでパスワードを設定するまで"
                                "ログインできません。")
              << withoutLogin.join(QStringLiteral("、"));
    return lines.join(QStringLiteral("\r\n"));
}
