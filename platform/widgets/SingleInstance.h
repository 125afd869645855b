#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <memory>

// One running instance per user and name: a lock file in the user's runtime folder and a
// local socket, reachable by the same user only, through which a second instance asks the
// first to come to the front.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString &name, QObject *parent = nullptr);

    // True for the first instance, which then listens for the others.
    bool acquire();
    // Asks the running instance to raise its main window.
    bool signalRunningInstance();

signals:
    void raiseRequested();

private:
    QString socketPath() const;

    QString m_name;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
};
