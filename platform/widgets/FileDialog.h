#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class QWidget;

// A file chooser that a window keeps for one purpose (a save dialog for a CSV, an open
// dialog for an import, a folder for backups), with the proposed name and the filter the
// window gives it.
// Filters are written as description and pattern pairs separated by "|", e.g.
// "患者情報CSV (*.csv)|*.csv". Tests script the answers instead of showing the dialog.
class TFileDialog {
public:
    enum Kind { Open, Save, Folder }; // Folder: an existing folder, new ones may be made

    explicit TFileDialog(Kind kind = Save) : m_kind(kind) { }

    QString FileName; // proposed before Execute, the chosen file (or folder) after OK
    QString Filter;
    QString Title; // empty: the dialog's own caption
    QString InitialDir;
    bool OverwritePrompt = true; // a save dialog asks before replacing an existing file

    // Shows the dialog; true when the user chose a file (FileName then holds its path).
    bool Execute(QWidget *parent);

    Kind kind() const { return m_kind; }
    // The filter in the form Qt's dialog takes ("desc (*.csv);;desc2 (*.txt)").
    static QString qtFilter(const QString &filter);

    // Scripted mode for tests: each Execute is recorded (proposed name, filter, kind) and
    // answered from the queue: a path chooses it, an empty text cancels; an empty queue
    // cancels.
    class Script {
    public:
        struct Shown {
            Kind kind = Save;
            QString fileName;
            QString filter;
            QString title;
            QString initialDir;
        };
        Script();
        ~Script();
        Script(const Script &) = delete;
        Script &operator=(const Script &) = delete;

        void answer(const QString &path) { m_answers << path; }
        const QVector<Shown> &shown() const { return m_shown; }
        QString take(const Shown &shown);

    private:
        QVector<Shown> m_shown;
        QStringList m_answers;
    };

private:
    Kind m_kind;
};
