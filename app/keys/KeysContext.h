#pragma once

#include "client/api/Record.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

class VudiAPI;

// What the keys and connections pages take from the signed-in account: the server client, the
// account record and its projects as they stand when read, and the clipboard. Built from the
// workspace in one place (KeyScreens.cpp).
struct KeysContext
{
    std::shared_ptr<VudiAPI> api;
    std::function<Record()> account;
    std::function<QList<Record>()> projects;
    // Replaces the clipboard's content with this plain text.
    std::function<void(const QString&)> copy;
};
