#include "atomic_save.h"

#include <memory>

#include <QFile>
#include <QSaveFile>

namespace norvane {

bool SaveAtomically(const QString& path, const std::function<bool(QIODevice&)>& write)
{
    return SaveAllAtomically({{path, write}});
}

bool SaveAllAtomically(const std::vector<FileToSave>& files)
{
    // A save file dropped uncommitted takes its temporary file with it.
    std::vector<std::unique_ptr<QSaveFile>> written;
    for (const FileToSave& entry : files) {
        auto file = std::make_unique<QSaveFile>(entry.path);
        if (!file->open(QIODevice::WriteOnly))
            return false;
        // commit() overlooks a buffered tail that could not be written (a
        // full disk) and would put a cut-off file in place, so flush and
        // check first.
        if (!entry.write(*file) || !file->flush()) {
            file->cancelWriting();
            return false;
        }
        written.push_back(std::move(file));
    }
    for (std::size_t i = 0; i < written.size(); ++i) {
        if (!written[i]->commit()) {
            for (std::size_t j = 0; j < i; ++j)
                QFile::remove(files[j].path);
            return false;
        }
    }
    return true;
}

QString WrittenStatus(const QString& path, bool written)
{
    return path + (written ? QStringLiteral(" has been written") : QStringLiteral(" could not be written"));
}

}  // namespace norvane
