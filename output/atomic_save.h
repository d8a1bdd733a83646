#pragma once

#include <functional>

#include <QString>

class QIODevice;

namespace norvane {

// Runs `write` on a temporary file beside `path` and puts it in place only
// when every byte got there; an earlier file of that name otherwise stays as
// it was. `write` returns false when it could not write everything.
bool SaveAtomically(const QString& path, const std::function<bool(QIODevice&)>& write);

// The status text after writing a file: "<path> has been written" or
// "<path> could not be written".
QString WrittenStatus(const QString& path, bool written);

}  // namespace norvane
