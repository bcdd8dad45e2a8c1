#pragma once

#include <QString>

// A path that Vudi sent, proven to lie inside a session's folder.
struct ResolvedPath
{
    // The absolute real path it names, links of its existing part resolved.
    QString path;
    // The request's path as given, or empty when it named the folder itself.
    QString relative;
    // The whole path exists; otherwise only its nearest existing ancestor was checked.
    bool exists = false;
};
