#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>

// The schedule shapes of an automation, each written as and recognised from a five-field cron
// text (minute, hour, day of month, month, day of week). A picker can select by its value.
class Recurrence
{
public:
    enum class Kind
    {
        Every,
        Hourly,
        Daily,
        Weekdays,
        Weekly,
        Custom
    };

    // A preset interval.
    struct Step
    {
        QString cron;
        QString label;

        friend bool operator==(const Step&, const Step&) = default;
    };

    // `cron` is the cron text of one of steps().
    static Recurrence every(QString cron);
    static Recurrence hourly(int minute);
    static Recurrence daily(int hour, int minute);
    // Monday to Friday.
    static Recurrence weekdays(int hour, int minute);
    // `day` is the cron day of week, 0 (Sunday) to 6.
    static Recurrence weekly(int day, int hour, int minute);
    static Recurrence custom(QString cron);

    // The shape `cron` shows; what is not recognised is custom, with the text as passed.
    explicit Recurrence(const QString& cron);

    static const QList<Step>& steps();

    QString cron() const;

    Kind kind() const { return m_kind; }
    // The cron text of every and custom.
    const QString& text() const { return m_text; }
    int day() const { return m_day; }
    int hour() const { return m_hour; }
    int minute() const { return m_minute; }

    friend bool operator==(const Recurrence&, const Recurrence&) = default;
    friend size_t qHash(const Recurrence& recurrence, size_t seed = 0)
    {
        return qHashMulti(seed, static_cast<int>(recurrence.m_kind), recurrence.m_text,
                          recurrence.m_day, recurrence.m_hour, recurrence.m_minute);
    }

private:
    Recurrence(Kind kind, QString text, int day, int hour, int minute);

    // Values of the shapes that do not carry them stay 0, so that equality compares only
    // what the shape has.
    Kind m_kind;
    QString m_text;
    int m_day = 0;
    int m_hour = 0;
    int m_minute = 0;
};
