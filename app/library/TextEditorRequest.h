#pragma once

#include "client/documents/TextDocument.h"

#include <QString>
#include <functional>
#include <memory>
#include <qcorotask.h>

class VudiAPI;

// What the text editor is built from.
struct TextEditorRequest
{
    std::shared_ptr<VudiAPI> api;
    // The file: a library file's newest version, or a file in a chat's workspace.
    TextDocument::Source source;
    // Awaited after every successful save; empty when the opener does not care.
    std::function<QCoro::Task<void>()> saved;
    // Closes the editor.
    std::function<void()> dismiss;
    // Replaces the clipboard's content with this one plain text.
    std::function<void(const QString&)> copy;
};
