#pragma once

#include <QUrl>
#include <functional>

// Opens a mail link or a document with the desktop's own handler.
namespace Shell {

bool openUrl(const QUrl &url);
// Tests replace the desktop handler; an empty function restores it.
void setUrlOpener(std::function<bool(const QUrl &)> opener);

} // namespace Shell
