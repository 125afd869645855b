#include "fuzz/Fuzz.h"

#include "platform/widgets/KovoApplication.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TZ", "Asia/Tokyo");
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    // Lives as long as the process: the fonts and caches it holds stay reachable at exit.
    static auto *app = new KovoApplication(argc, argv);
    app->installJapaneseEnvironment();
    return 0;
}

void fuzzExpect(bool holds, const char *what)
{
    if (holds)
        return;
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

QString fuzzFilePath(const QString &name)
{
    static const QString memory = QStringLiteral("/dev/shm");
    static QTemporaryDir dir(QDir(memory).exists() ? memory + QStringLiteral("/kovo-fuzz-XXXXXX")
                                                   : QDir::tempPath() + QStringLiteral("/kovo-fuzz-XXXXXX"));
    fuzzExpect(dir.isValid(), "the scratch folder is made");
    return dir.filePath(name);
}

QString fuzzText(const uint8_t *data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
}

FuzzInput::FuzzInput(const uint8_t *data, size_t size)
{
    const QString all = fuzzText(data, size);
    const qsizetype end = all.indexOf(u'\n');
    const QString first = end < 0 ? all : all.left(end);
    m_text = end < 0 ? QString() : all.mid(end + 1);
    for (const QString &word : first.split(u' ', Qt::SkipEmptyParts))
        m_settings << word.toLongLong();
}

int FuzzInput::setting(int i, int low, int high) const
{
    if (i >= m_settings.size())
        return low;
    const qint64 span = qint64(high) - low + 1;
    const qint64 v = m_settings.at(i) % span;
    return int(low + (v < 0 ? v + span : v));
}
