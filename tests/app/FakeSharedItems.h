#pragma once

#include "app/share/SharedItems.h"

#include <QList>
#include <QUrl>

// Records what the account session asks of the shared-items receiver.
class FakeSharedItems final : public SharedItems
{
public:
    bool restoring() const override { return restoringNow; }
    void setRestoring(bool restoring) override { restoringNow = restoring; }
    void attach(Workspace& workspace) override { attached.append(&workspace); }
    void signOut(bool expired) override { signOuts.append(expired); }
    void open(const QUrl& file) override { opened.append(file); }

    bool restoringNow = false;
    QList<const Workspace*> attached;
    // The `expired` flag of each sign-out, in order.
    QList<bool> signOuts;
    QList<QUrl> opened;
};
