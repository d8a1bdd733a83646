#pragma once

#include <string>

#include <QByteArray>
#include <QFile>
#include <QString>

namespace norvane {

// The state keeps paths as the file system's bytes; Qt shows and opens them
// as QString.
inline QString NativePath(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }

inline std::string NativeBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace norvane
