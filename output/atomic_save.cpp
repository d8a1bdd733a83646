#include "atomic_save.h"

#include <QSaveFile>

namespace norvane {

bool SaveAtomically(const QString& path, const std::function<bool(QIODevice&)>& write)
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

QString WrittenStatus(const QString& path, bool written)
{
    return path + (written ? QStringLiteral(" has been written") : QStringLiteral(" could not be written"));
}

}  // namespace norvane
