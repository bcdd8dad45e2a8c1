/*
 * Holds the numbers of one server at a time in memory and mirrors them to a JSON file. The
 * constructor loads the file, add() and remove() rewrite it through save(), and take() clears
 * both.
 */
#include "platform/ShownNotifications.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <utility>

namespace {

const QString busKey = QStringLiteral("bus");
const QString connectionKey = QStringLiteral("connection");
const QString numbersKey = QStringLiteral("numbers");

} // namespace

ShownNotifications::ShownNotifications(QString path) : m_path(std::move(path))
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonObject stored = QJsonDocument::fromJson(file.readAll()).object();
    const QString bus = stored.value(busKey).toString();
    const QString connection = stored.value(connectionKey).toString();
    // Text that is not a JSON object ends here as well, as both strings are then empty.
    if (bus.isEmpty() || connection.isEmpty())
        return;
    m_shown.server = Server{bus, connection};
    for (const QJsonValue& number : stored.value(numbersKey).toArray()) {
        // JSON numbers are doubles, which hold every uint exactly; entries that are not positive
        // numbers are skipped.
        if (number.isDouble() && number.toDouble() > 0)
            m_shown.numbers.append(uint(number.toDouble()));
    }
}

QString ShownNotifications::standardPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
           QStringLiteral("/com.velquarin.voda.notifications.json");
}

void ShownNotifications::add(const Server& server, uint number)
{
    // Also true while no server is set. With 4 and 7 recorded for one server, adding 2 for another
    // leaves only 2.
    if (m_shown.server != server)
        m_shown = Shown{server, {}};
    if (!m_shown.numbers.contains(number))
        m_shown.numbers.append(number);
    save();
}

void ShownNotifications::remove(uint number)
{
    if (m_shown.numbers.removeAll(number) > 0)
        save();
}

ShownNotifications::Shown ShownNotifications::take()
{
    Shown taken = std::exchange(m_shown, Shown{});
    QFile::remove(m_path);
    return taken;
}

void ShownNotifications::save() const
{
    // An empty record is a missing file, which the constructor reads as nothing shown.
    if (!m_shown.server || m_shown.numbers.isEmpty()) {
        QFile::remove(m_path);
        return;
    }
    QJsonArray numbers;
    for (const uint number : m_shown.numbers)
        numbers.append(qint64(number));
    const QJsonObject stored{{busKey, m_shown.server->bus},
                             {connectionKey, m_shown.server->connection},
                             {numbersKey, numbers}};
    // A record that cannot be written only means a later run cannot withdraw these.
    QSaveFile file(m_path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(stored).toJson(QJsonDocument::Compact));
        // The old file is replaced only here, so a run that ends midway leaves it whole.
        file.commit();
    }
}
