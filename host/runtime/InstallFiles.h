#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The file work of the installers, on POSIX calls so that links are never followed where an
// install could be tricked into reaching outside its folder. Failures that are thrown are
// std::system_error naming the path.
namespace InstallFiles {

// Removes the path whatever it is, a folder with everything in it, a file or a link (never what
// a link points to). Errors are ignored: used for clean-up.
void discard(const QString& path);
// The same, but a failure to remove is thrown; a missing path is fine.
void remove(const QString& path);

// Writes the bytes to a new or truncated file with mode 0600; not atomic.
void write(const QString& path, const QByteArray& bytes);

// The bytes of the path when the path itself is a regular file (a link does not count).
std::optional<QByteArray> regular(const QString& path);

// Something is at the path, following links.
bool exists(const QString& path);
// A regular file, following links, that this user may execute.
bool executable(const QString& path);

} // namespace InstallFiles
