#pragma once

#include "client/api/Change.h"

#include <QString>

class Record;

// The requests on one connected computer: rename it, stop all its work, or remove it.
class DeviceAction
{
public:
    static DeviceAction rename(QString name);
    static DeviceAction stopAll();
    static DeviceAction remove();

    Change change(const Record& computer) const;

    friend bool operator==(const DeviceAction&, const DeviceAction&) = default;

private:
    enum class Kind
    {
        Rename,
        StopAll,
        Remove
    };

    explicit DeviceAction(Kind kind) : m_kind(kind) {}

    Kind m_kind;
    QString m_name;
};
