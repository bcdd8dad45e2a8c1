#pragma once

#include <QList>
#include <QString>
#include <optional>

// The notifications left on screen, kept in a file so that a later run of the application can
// withdraw what an earlier one showed. A notification's number means something only to the
// notification server that gave it, so the record also names that server: its bus and its
// connection there, which no later server shares.
class ShownNotifications
{
public:
    struct Server
    {
        QString bus;
        QString connection;
        friend bool operator==(const Server&, const Server&) = default;
    };

    struct Shown
    {
        std::optional<Server> server;
        QList<uint> numbers;
    };

    // Reads what an earlier run left at `path`; nothing when the file is missing or unreadable.
    explicit ShownNotifications(QString path);

    // In the user's runtime folder, which goes with the login session as the server does.
    static QString standardPath();

    const Shown& shown() const { return m_shown; }
    // A number shown by `server`; the numbers of another server are dropped.
    void add(const Server& server, uint number);
    void remove(uint number);
    // Everything recorded, forgotten from now on.
    Shown take();

private:
    void save() const;

    QString m_path;
    Shown m_shown;
};
