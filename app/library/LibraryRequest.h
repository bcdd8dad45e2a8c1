#pragma once

#include "client/api/Record.h"
#include "client/library/LibraryLocation.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

class Clock;
class VudiAPI;

// What a folder of the file library is built from; a pushed folder, trash or project root is
// the same request with another place and title.
struct LibraryRequest
{
    std::shared_ptr<VudiAPI> api;
    LibraryLocation place;
    QString title;
    // The account's projects, in the workspace's order, for the personal root's "Project files".
    std::function<QList<Record>()> projects;
    // A typed search waits on it for the text to stand still.
    Clock& clock;
    // The file the person picks to upload, or "" when they cancel.
    std::function<QString()> chooseUpload;
    // Where the person saves an export, proposed under `name`; "" when they cancel.
    std::function<QString(QString name)> chooseSave;
    // Replaces the clipboard's content with this one plain text.
    std::function<void(const QString&)> copy;
    // Closes the library.
    std::function<void()> dismiss;
};
