#pragma once

#include "client/async/Cancellation.h"
#include "client/documents/TextDocument.h"

#include <QString>
#include <qcorotask.h>

class VudiAPI;

// Loads a text document: the newest version of a library file, or a workspace file with the
// digest the server vouches for (unprotected when it sends none).
QCoro::Task<TextDocument> openText(VudiAPI& api, TextDocument::Source source,
                                   Cancellation cancellation = {});

// Writes `text` over the document and returns the document that now describes the server's
// copy; the caller keeps it for the next save. A stale base throws the one conflict error
// (status 409, code "conflict") and leaves the caller's document as it was.
QCoro::Task<TextDocument> save(VudiAPI& api, TextDocument document, QString text,
                               Cancellation cancellation = {});
