#pragma once

#include <QSaveFile>
#include <QString>

namespace norvane {

// Runs `write` on a temporary file beside `path` and puts it in place only
// when every byte got there, so a file that cannot be written completely
// never replaces an earlier one of that name nor stays behind cut off.
template <typename Write>
bool SaveAtomically(const QString& path, Write&& write)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // commit() overlooks a buffered tail that could not be written (a full
    // disk) and would put a cut-off file in place, so flush and check first.
    if (!write(file) || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace norvane
