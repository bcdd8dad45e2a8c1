#pragma once

#include <QByteArray>

// Pins the device's time zone, and the wording to US English, while it lives, so that times
// read the same on every machine; the zone and wording before it come back after.
class PinnedZone
{
public:
    explicit PinnedZone(const char* zone);
    ~PinnedZone();
    PinnedZone(const PinnedZone&) = delete;
    PinnedZone& operator=(const PinnedZone&) = delete;

private:
    bool m_hadZone;
    QByteArray m_zone;
};
