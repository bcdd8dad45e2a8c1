#pragma once

class QUrl;
class Workspace;

// The receiver of files opened with the application and of drops from the share extension.
// It keeps them as pending items owned by one sign-in until that sign-in's workspace takes them.
class SharedItems
{
public:
    virtual ~SharedItems() = default;

    // True while a saved sign-in is being restored: files opened meanwhile belong to the saved
    // sign-in, since no workspace exists yet.
    virtual bool restoring() const = 0;
    virtual void setRestoring(bool restoring) = 0;

    // The workspace of a new activation, before it is shown: its sign-in becomes the owner of
    // shared items and of the background alert check. Another account's pending items go.
    virtual void attach(Workspace& workspace) = 0;
    // Ends the current owner's claim and removes its notifications and share targets. An
    // expired session keeps the pending items for the same account's next sign-in; an
    // explicit sign-out deletes them.
    virtual void signOut(bool expired) = 0;

    // A file opened with the application, at any time, also before anyone signed in. Failures
    // are the receiver's to report.
    virtual void open(const QUrl& file) = 0;
};
