#pragma once

#include <QString>
#include <optional>
#include <qcorotask.h>

// Asks the person for one folder; nothing when they cancel.
class FolderChooser
{
public:
    virtual ~FolderChooser() = default;

    virtual QCoro::Task<std::optional<QString>> chooseFolder() = 0;

    // A directory-only file dialog, for production code.
    static FolderChooser& system();
};
