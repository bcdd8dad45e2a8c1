#pragma once

#include "client/api/Change.h"
#include "client/api/Record.h"

#include <QList>
#include <QMap>
#include <QString>

class QTimeZone;

// The account-wide rules of what agents may do without asking: one permission line of the
// access overview, the pause switch and how many days agents' saved files are kept. It also
// holds the vocabulary of the access screen: titles, options and which choices need consent.
class AccessAction
{
public:
    struct Option
    {
        QString value;
        QString label;

        friend bool operator==(const Option&, const Option&) = default;
    };

    // `line` is one entry of the overview's "defaults" list.
    static AccessAction rule(Record line, QString option, bool confirmed);
    static AccessAction pause(bool paused, qint64 revision);
    static AccessAction retention(qint64 days, qint64 revision);

    // A time-limited allow names the zone in which the server counts the hour or the day.
    Change change() const;
    Change change(const QTimeZone& zone) const;

    // The access overview the screen shows and reloads after every change.
    static Change overview();

    static QList<Option> options(const QString& permission);
    static bool needsConfirmation(const Record& line, const QString& option);
    // The option that the line's current state shows as selected.
    static QString option(const Record& line);
    // Permission key to its title.
    static const QMap<QString, QString>& titles();
    // Permission key to the token the server expects back once the person has confirmed.
    static const QMap<QString, QString>& confirmation();

    friend bool operator==(const AccessAction&, const AccessAction&) = default;

private:
    enum class Kind
    {
        Rule,
        Pause,
        Retention
    };

    explicit AccessAction(Kind kind) : m_kind(kind) {}

    Change ruleChange(const QTimeZone& zone) const;

    Kind m_kind;
    Record m_line;
    QString m_option;
    bool m_flag = false;
    qint64 m_days = 0;
    qint64 m_revision = 0;
};
