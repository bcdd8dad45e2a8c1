/*
 * Builds the kind and id pair by which this client identifies itself, writes it as JSON and
 * compares it with the controller named in a record.
 */
#include "client/conversation/Controller.h"

#include "client/api/Record.h"

Controller Controller::application(QString clientId)
{
    return Controller{QStringLiteral("macos"), std::move(clientId)};
}

QJsonObject Controller::fields() const
{
    return {{QStringLiteral("kind"), kind}, {QStringLiteral("id"), id}};
}

bool Controller::owns(const Record& record) const
{
    // The kind alone is not enough: a second "macos" client has another id and is not the owner.
    return record.text(QStringLiteral("kind")) == kind && record.text(QStringLiteral("id")) == id;
}

bool Controller::supports(const std::optional<Record>& device) const
{
    // An absent or empty device record counts as one that cannot be driven.
    const bool drivingKind = kind == QLatin1String("ios") || kind == QLatin1String("macos");
    return drivingKind && device && !device->isEmpty() &&
           device->flag(QStringLiteral("appleControl"));
}
