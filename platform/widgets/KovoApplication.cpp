/*
 * Wraps every event delivery in a handler, so that an exception from a slot or event handler is
 * reported instead of leaving the event loop. It also sets up Qt's Japanese texts and the font
 * substitutions.
 */
#include "platform/widgets/KovoApplication.h"

#include "platform/core/DbError.h"
#include "platform/widgets/ErrorGuard.h"

#include <QFont>
#include <QLibraryInfo>
#include <QTranslator>
#include <QWidget>

KovoApplication::KovoApplication(int &argc, char **argv) : QApplication(argc, argv)
{ }

bool KovoApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const SilentAbort &) {
    } catch (const std::exception &e) {
        auto *widget = qobject_cast<QWidget *>(receiver);
        // The message box has no parent and the text is in the last-resort form (ownText). Only a
        // widget receiver gives the operation; for other objects the cast passes null.
        ErrorGuard::report(nullptr, ErrorGuard::currentOperation(widget), ErrorGuard::failureText(e, true),
                           ErrorGuard::logDetail(e));
    }
    // After a caught failure the event counts as handled.
    return true;
}

void KovoApplication::installJapaneseEnvironment()
{
    auto *qtTexts = new QTranslator(this);
    if (qtTexts->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(qtTexts);
    installFontSubstitutions();
}

void KovoApplication::installFontSubstitutions()
{
    QFont::insertSubstitution(QStringLiteral("ＭＳ 明朝"), QStringLiteral("IPAMincho"));
    QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐ明朝"), QStringLiteral("IPAPMincho"));
    QFont::insertSubstitution(QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"));
    QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"));
}
