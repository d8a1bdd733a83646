/*
 * Reads and writes passwords under one service name through QtKeychain jobs, each run to its end
 * in a local event loop. When a job fails with an error that means no usable keyring, missing_ is
 * set, and from then on both calls return at once without asking the keyring again.
 */
#include "password_keyring.h"

#include <QEventLoop>

#include <qt6keychain/keychain.h>

namespace norvane {
namespace {

const QString kService = QStringLiteral("norvane-decoder");

// Runs a keyring job to its end; the keyring answers over the desktop's
// message bus within moments.
void Run(QKeychain::Job& job)
{
    // The job lives on the caller's stack, so it must not delete itself.
    job.setAutoDelete(false);
    job.setInsecureFallback(false);  // never a plain file
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    // User input is held back until the job ends, so no other command can start while this call is
    // waiting.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

bool NoKeyring(QKeychain::Error error)
{
    return error == QKeychain::NoBackendAvailable || error == QKeychain::AccessDenied ||
           error == QKeychain::NotImplemented || error == QKeychain::OtherError;
}

}  // namespace

std::optional<QString> PasswordKeyring::read(const QString& key)
{
    if (missing_)
        return std::nullopt;
    QKeychain::ReadPasswordJob job(kService);
    job.setKey(key);
    Run(job);
    if (job.error() == QKeychain::NoError)
        return job.textData();
    // Errors outside NoKeyring's list, such as a key with no entry, leave the keyring in use for
    // later calls.
    missing_ = NoKeyring(job.error());
    return std::nullopt;
}

bool PasswordKeyring::write(const QString& key, const QString& password)
{
    if (missing_)
        return false;
    QKeychain::WritePasswordJob job(kService);
    job.setKey(key);
    job.setTextData(password);
    Run(job);
    // Only the same errors as in read mark the keyring as missing.
    missing_ = job.error() != QKeychain::NoError && NoKeyring(job.error());
    return job.error() == QKeychain::NoError;
}

}  // namespace norvane
