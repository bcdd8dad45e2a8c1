#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Whether a network is usable and which interfaces carry it. `generation` counts changes of
// the interfaces in use, so a window can reload when the computer moves to another network.
class Link
{
public:
    Link() = default;

    // One path as the monitor reported it; interface names as "wifi", "wiredEthernet", ...
    void update(bool satisfied, const QStringList& interfaces);
    // "Offline", "Reconnecting…", or nothing when all is well.
    std::optional<QString> label(bool connected) const;

    bool online() const { return m_online; }
    qint64 generation() const { return m_generation; }
    // Sorted interface names joined by "+"; empty while offline; absent before the first update.
    const std::optional<QString>& path() const { return m_path; }

    friend bool operator==(const Link&, const Link&) = default;

private:
    bool m_online = true;
    qint64 m_generation = 0;
    std::optional<QString> m_path;
};
