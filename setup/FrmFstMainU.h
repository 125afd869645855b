#pragma once

#include <QWidget>
#include <memory>

class DbConnection;

namespace Ui {
class TFrmFstMain;
}

// The one window of the setup tool: connects to an ODBC data source as "postgres" (the data
// source supplies the password), brings the database up to date for the application, gives
// the users their own logins and takes every right away from the older versions' shared ward
// login that its second field names.
class TFrmFstMain : public QWidget {
    Q_OBJECT
public:
    // ADOCPOST: the tool's one connection; it stays open for further runs once connected.
    explicit TFrmFstMain(DbConnection &ADOCPOST, QWidget *parent = nullptr);
    ~TFrmFstMain() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void bbtnUpdateClick();
    void bbtnCloseClick();

private:
    void LoadDataSourceName();
    bool ConnectDatabase();
    bool UpdateDatabase();
    static QString UsersHint(const QString &initialAdministrator, const QStringList &withoutLogin);
    void warnFailure(const QString &text, const QString &detail);

    std::unique_ptr<Ui::TFrmFstMain> ui;
    DbConnection &m_ADOCPOST;
    bool m_running = false;
    QString m_usersHint; // which users need a password from an administrator
};
