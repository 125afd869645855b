#pragma once

#include <QApplication>

// The application object: an exception that reaches the event loop is shown as a message
// (a database failure under the standard heading) and logged, and the window that raised
// it stays open; a SilentAbort is dropped (already reported).
class KovoApplication : public QApplication {
public:
    KovoApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

    // Loads the Japanese texts of Qt's own dialogs and maps the Windows font names used by
    // the documents to the installed IPA fonts.
    void installJapaneseEnvironment();
    // The font part of it, on its own so that documents can be measured in the faces printed.
    static void installFontSubstitutions();
};
