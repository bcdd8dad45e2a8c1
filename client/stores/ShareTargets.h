#pragma once

#include "client/stores/ShareTarget.h"
#include "client/stores/SignIn.h"

#include <QList>

// "targets.json": the recent chats and projects of one sign-in, in the order they were written.
struct ShareTargets
{
    SignIn owner;
    QList<ShareTarget> targets;

    QByteArray toJson() const;
    // Nothing unless "owner" and "targets" are there and every target reads.
    static std::optional<ShareTargets> fromJson(const QByteArray& json);

    friend bool operator==(const ShareTargets&, const ShareTargets&) = default;
};
