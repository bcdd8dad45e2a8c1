#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

class Origin;

// A place of the server's own web interface. The web panel loads its URL with the session
// cookie, and the page sheets route on it to a native screen where one exists.
class ServerPage
{
public:
    // In this order: the hash feeds the kind's number.
    enum class Kind
    {
        Coworker,
        Manage,
        Skills,
        Inbox,
        Attention,
        Updates,
        Admin,
        Research,
        Schedules,
        Projects,
        Files,
        Voda,
        Permissions,
        Agent,
        Profile,
        Access,
        Task,
        Chat,
        VodaChat,
        Project,
        Board,
        Continuous,
        Coordinator,
        Group,
        Settings
    };

    // The tabs of the account settings page.
    enum class Preference
    {
        Profile,
        Appearance,
        Notifications,
        Email,
        Defaults,
        Browsers,
        Memories,
        Access,
        Mcps,
        Git,
        ApiKeys,
        Research
    };

    // A place without an identifier, Coworker to Permissions.
    explicit ServerPage(Kind kind);
    // A place of one record, Agent to Coordinator: a coworker's profile id, a task, chat or
    // project id.
    ServerPage(Kind kind, QString id);
    static ServerPage group(QString project, QString room);
    static ServerPage settings(Preference tab);

    Kind kind() const { return m_kind; }
    // The identifiers in order (the project, then the room of a group chat).
    const QStringList& ids() const { return m_ids; }
    std::optional<Preference> tab() const { return m_tab; }

    // The page's URL on the signed-in server, built anew on every call. Throws VudiError when an
    // identifier is not a UUID, when the administration page is asked for by someone who is
    // not an administrator, or when the URL would leave the server.
    QUrl url(const Origin& origin, bool admin) const;

    // The tab's key in the settings page's URL.
    static QString rawValue(Preference tab);
    static QString title(Preference tab);
    static QList<Preference> allPreferences();
    // Only the exact keys of rawValue(), in their case.
    static std::optional<Preference> preference(const QString& rawValue);

    friend bool operator==(const ServerPage&, const ServerPage&) = default;

private:
    ServerPage(Kind kind, QStringList ids, std::optional<Preference> tab);

    QString path(bool admin) const;

    Kind m_kind;
    QStringList m_ids;
    std::optional<Preference> m_tab;
};

size_t qHash(const ServerPage& page, size_t seed = 0);
