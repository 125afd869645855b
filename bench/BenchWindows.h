#pragma once

#include <QString>
#include <QStringList>

// The windows the benchmark's rows drive as a user does: each made once on the program's
// session connection, shown off screen, and kept until the program ends.
namespace BenchWindows {

// Gives the session a connection when no window gave it one yet.
void openSession();

template <typename Window> Window &window()
{
    static Window *shown = [] {
        openSession();
        auto *made = new Window;
        made->setAttribute(Qt::WA_DontShowOnScreen);
        made->show();
        return made;
    }();
    return *shown;
}

// The lines of a written CSV file (CP932, lines ending in CR LF), or a line saying it is
// missing.
QStringList csvLines(const QString &path);

} // namespace BenchWindows
