#pragma once

#include "client/api/Change.h"
#include "client/api/Record.h"

#include <QList>
#include <QString>
#include <optional>

// Every administrator write: people, sandboxes, the lead agent's reach and reply caps, premium
// and verified access, the personal API key policy, the research notebook and the look-up of
// an error reference. Everything goes under "/api/admin/".
class AdminAction
{
public:
    struct Level
    {
        QString value;
        QString title;

        friend bool operator==(const Level&, const Level&) = default;
    };

    static AdminAction createUser(QString name, QString email, QString password, bool admin);
    // Sends only what differs from `person`.
    static AdminAction update(Record person, QString name, QString email, bool admin, bool enabled);
    static AdminAction password(Record person, QString password);
    static AdminAction signOut(Record person);
    static AdminAction deleteUser(Record person);
    static AdminAction stopSandbox(QString sandboxID);
    static AdminAction sandboxLimit(qint64 sandboxes);
    static AdminAction tavroReach(QString level, qint64 revision);
    static AdminAction vodaReplies(std::optional<qint64> perAccount, std::optional<qint64> server,
                                   qint64 revision);
    static AdminAction premium(QString userID, bool on);
    static AdminAction verified(QString userID, bool on);
    static AdminAction apiPolicy(std::optional<bool> enabled, std::optional<qint64> maxKeys,
                                 qint64 revision);
    static AdminAction vantry(bool enabled);
    static AdminAction lookup(QString reference);
    static AdminAction vantryTest();

    Change change() const;

    // The lead agent's reach levels, in the order the picker offers them.
    static const QList<Level>& reachLevels();

    friend bool operator==(const AdminAction&, const AdminAction&) = default;

private:
    enum class Kind
    {
        CreateUser,
        Update,
        Password,
        SignOut,
        DeleteUser,
        StopSandbox,
        SandboxLimit,
        TavroReach,
        VodaReplies,
        Premium,
        Verified,
        ApiPolicy,
        Vantry,
        Lookup,
        VantryTest
    };

    explicit AdminAction(Kind kind) : m_kind(kind) {}

    Change createUserChange() const;
    Change updateChange() const;
    Change limitsChange() const;

    Kind m_kind;
    Record m_person;
    // The name, sandbox id, level, user id or error reference of the case.
    QString m_text;
    QString m_email;
    QString m_password;
    bool m_flag = false;
    bool m_enabled = false;
    std::optional<bool> m_optionalFlag;
    std::optional<qint64> m_first;
    std::optional<qint64> m_second;
    qint64 m_number = 0;
};
