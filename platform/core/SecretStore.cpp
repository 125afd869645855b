#include "platform/core/SecretStore.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace SecretStore {

namespace {

const QString kService = QStringLiteral("OVO2");

bool keyringDisabled()
{
    return qEnvironmentVariable("KOVO_KEYRING").compare(QStringLiteral("off"), Qt::CaseInsensitive) == 0;
}

// Runs a keychain job to its end; a keyring that does not answer within a few seconds
// counts as absent.
Result runJob(QKeychain::Job &job)
{
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    job.start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!finished)
        return Result::Unavailable;
    switch (job.error()) {
    case QKeychain::NoError:
        return Result::Ok;
    case QKeychain::EntryNotFound:
        return Result::NotFound;
    default:
        return Result::Unavailable;
    }
}

} // namespace

Result read(const QString &key, QString &value)
{
    if (keyringDisabled())
        return Result::Unavailable;
    QKeychain::ReadPasswordJob job(kService);
    job.setKey(key);
    const Result r = runJob(job);
    if (r == Result::Ok)
        value = job.textData();
    return r;
}

Result write(const QString &key, const QString &value)
{
    if (keyringDisabled())
        return Result::Unavailable;
    QKeychain::WritePasswordJob job(kService);
    job.setKey(key);
    job.setTextData(value);
    return runJob(job);
}

Result remove(const QString &key)
{
    if (keyringDisabled())
        return Result::Unavailable;
    QKeychain::DeletePasswordJob job(kService);
    job.setKey(key);
    return runJob(job);
}

} // namespace SecretStore
