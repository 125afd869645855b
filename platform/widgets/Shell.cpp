/*
 * Opens a URL through the tests' replacement function when one is set, otherwise through the
 * desktop's handler.
 */
#include "platform/widgets/Shell.h"

#include <QDesktopServices>

namespace Shell {

namespace {
std::function<bool(const QUrl &)> g_opener;
}

bool openUrl(const QUrl &url)
{
    if (g_opener)
        return g_opener(url);
    return QDesktopServices::openUrl(url);
}

void setUrlOpener(std::function<bool(const QUrl &)> opener)
{
    g_opener = std::move(opener);
}

} // namespace Shell
