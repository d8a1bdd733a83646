#pragma once

#include <functional>
#include <vector>

#include <QString>

class QIODevice;

namespace norvane {

// Runs `write` on a temporary file beside `path` and puts it in place only
// when every byte got there; an earlier file of that name otherwise stays as
// it was. `write` returns false when it could not write everything.
bool SaveAtomically(const QString& path, const std::function<bool(QIODevice&)>& write);

struct FileToSave {
    QString path;
    std::function<bool(QIODevice&)> write;
};

// Saves files that belong together, each as SaveAtomically does: none is put
// in place until every one was written in full, so that a full disk leaves
// all earlier files as they were. Should putting one in place fail, those
// already put in place are removed again.
bool SaveAllAtomically(const std::vector<FileToSave>& files);

// The status text after writing a file: "<path> has been written" or
// "<path> could not be written".
QString WrittenStatus(const QString& path, bool written);

}  // namespace norvane
