#pragma once

#include "client/api/Record.h"
#include "client/async/Cancellation.h"

#include <QString>
#include <qcorotask.h>

class DraftFile;
class VudiAPI;
struct LibraryLocation;

// The uploads of the client. Each returns only once the server's answer confirms the file;
// otherwise it throws its own sentence (the file may or may not have been stored). Refusals
// before the request send nothing; errors of the request pass unchanged.

// A chat attachment; returns the name the server stored it under. "Upload could not be
// verified." when the answer names no file.
QCoro::Task<QString> upload(VudiAPI& api, DraftFile file, QString chat,
                            Cancellation cancellation = {});

// Into a library folder; returns the new entry. The trash refuses with "Choose a destination
// outside the trash."; "File upload could not be verified." when the answer has no entry id.
QCoro::Task<Record> upload(VudiAPI& api, DraftFile file, LibraryLocation location,
                           Cancellation cancellation = {});

// A group chat attachment, staged until its message is posted; returns the staged file. The
// room id must be a UUID ("Select a group conversation."); "Attachment was not confirmed." unless
// the answer's file is staged in that very room.
QCoro::Task<Record> stage(VudiAPI& api, DraftFile file, QString room,
                          Cancellation cancellation = {});

// Into the folder `path` of a chat's workspace. The chat id must be a UUID ("Select an
// available workspace."); "Upload not confirmed." unless the answer reports every byte.
QCoro::Task<void> workspaceUpload(VudiAPI& api, DraftFile file, QString chat, QString path,
                                  Cancellation cancellation = {});
