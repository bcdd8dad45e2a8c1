#pragma once

#include "client/api/Record.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

class VudiAPI;

// What every keys and connections page is built from: the server client, the account record and
// its projects as they stand when read, and the clipboard. Built from the workspace in one place
// (KeyScreens.cpp).
struct KeysRequest
{
    std::shared_ptr<VudiAPI> api;
    std::function<Record()> account;
    std::function<QList<Record>()> projects;
    // Replaces the clipboard's content with this plain text.
    std::function<void(const QString&)> copy;
};
