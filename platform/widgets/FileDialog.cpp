/*
 * Shows Qt's file dialog for a TFileDialog or, while a Script object exists, records each request
 * and answers it from that script's queue without showing anything. A Script registers itself in a
 * file-level pointer when built. On destruction it clears the pointer only if it is still the
 * registered one, so the newest script is the one answered from. Execute turns the pipe-separated
 * filter into Qt's form with qtFilter.
 */
#include "platform/widgets/FileDialog.h"

#include <QApplication>
#include <QFileDialog>

namespace {

// Null while no Script exists; Execute then shows the real dialog.
TFileDialog::Script *g_fileScript = nullptr;

} // namespace

QString TFileDialog::qtFilter(const QString &filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList out;
    // Parts are read in pairs, so a last description with no patterns is dropped. E.g.
    // "Text|*.txt;*.log" becomes "Text (*.txt *.log)", while "CSV (*.csv)|*.csv" keeps its
    // description as it is.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts.at(i);
        const QString patterns = QString(parts.at(i + 1)).replace(u';', u' ');
        // Qt reads the patterns from the description's parentheses.
        out << (description.contains(u'(' + patterns + u')') ? description
                                                             : description + QStringLiteral(" (") + patterns + u')');
    }
    return out.join(QStringLiteral(";;"));
}

bool TFileDialog::Execute(QWidget *parent)
{
    if (g_fileScript) {
        // The request is recorded first; an empty answer cancels and leaves FileName as proposed.
        const QString path = g_fileScript->take({m_kind, FileName, Filter, Title, InitialDir});
        if (path.isEmpty())
            return false;
        FileName = path;
        return true;
    }

    QFileDialog dialog(parent ? parent : QApplication::activeWindow(), Title, InitialDir, qtFilter(Filter));
    dialog.setAcceptMode(m_kind == Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(m_kind == Save         ? QFileDialog::AnyFile
                           : m_kind == Folder ? QFileDialog::Directory
                                              : QFileDialog::ExistingFile);
    if (m_kind == Folder)
        dialog.setOption(QFileDialog::ShowDirsOnly);
    if (!OverwritePrompt)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!FileName.isEmpty())
        dialog.selectFile(FileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    FileName = dialog.selectedFiles().constFirst();
    return true;
}

TFileDialog::Script::Script()
{
    g_fileScript = this;
}

TFileDialog::Script::~Script()
{
    if (g_fileScript == this)
        g_fileScript = nullptr;
}

QString TFileDialog::Script::take(const Shown &shown)
{
    m_shown << shown;
    return m_answers.isEmpty() ? QString() : m_answers.takeFirst();
}
