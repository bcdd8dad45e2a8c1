/*
 * Converts between ISO 8601 texts and QDateTime, strictly in one layout. date() runs parse()
 * without a fraction and then with one; parse() moves a Reader through the fixed fields, so each
 * call must follow the order of the text, and a mismatch ends it with no value. The offset is
 * folded in, so results are in UTC, and text() writes UTC in whole seconds.
 */
#include "client/actions/ISOTime.h"

namespace ISOTime {

namespace {

// A cursor over the text that takes fixed fields of ASCII digits and literal characters.
class Reader
{
public:
    // Only a reference is kept, so the text must outlive the reader.
    explicit Reader(const QString& text) : m_text(text) {}

    std::optional<int> digits(qsizetype count)
    {
        // A failed read leaves the cursor where it was, here and on a non-digit below. fraction()
        // depends on this to stop exactly at the offset.
        if (m_at + count > m_text.size())
            return std::nullopt;
        int value = 0;
        for (qsizetype i = 0; i < count; ++i) {
            const QChar c = m_text.at(m_at + i);
            // The range test admits ASCII digits alone; QChar::isDigit() would also accept digits
            // of other scripts, which the subtraction below would turn into wrong values.
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
            value = value * 10 + (c.unicode() - '0');
        }
        m_at += count;
        return value;
    }

    bool literal(char expected)
    {
        if (m_at >= m_text.size() || m_text.at(m_at) != QLatin1Char(expected))
            return false;
        ++m_at;
        return true;
    }

    // The milliseconds of "." followed by one or more digits; digits past the third are cut.
    std::optional<int> fraction()
    {
        int millis = 0;
        int taken = 0;
        // The loop tests whether a digit was read, not its value, so a 0 does not end it.
        while (const std::optional<int> digit = digits(1)) {
            if (taken < 3)
                millis = millis * 10 + *digit;
            ++taken;
        }
        if (taken == 0)
            return std::nullopt;
        // Short fractions are scaled up to milliseconds: ".5" gives 5, then 50, then 500. With
        // three or more digits taken, as in ".1239", the loop does not run and 123 stands.
        for (int i = taken; i < 3; ++i)
            millis *= 10;
        return millis;
    }

    bool atEnd() const { return m_at == m_text.size(); }

private:
    const QString& m_text;
    qsizetype m_at = 0;
};

// Seconds ahead of UTC from "Z" or "+HH:MM" / "-HH:MM".
std::optional<int> offset(Reader& reader)
{
    if (reader.literal('Z'))
        return 0;
    int sign = 1;
    if (reader.literal('-'))
        sign = -1;
    else if (!reader.literal('+'))
        return std::nullopt;
    const std::optional<int> hours = reader.digits(2);
    if (!hours || !reader.literal(':'))
        return std::nullopt;
    const std::optional<int> minutes = reader.digits(2);
    if (!minutes || *hours > 23 || *minutes > 59)
        return std::nullopt;
    // The sign covers hours and minutes alike: "-05:30" gives -(18000 + 1800) = -19800.
    return sign * (*hours * 3600 + *minutes * 60);
}

std::optional<QDateTime> parse(const QString& text, bool withFraction)
{
    Reader reader(text);
    const std::optional<int> year = reader.digits(4);
    if (!year || !reader.literal('-'))
        return std::nullopt;
    const std::optional<int> month = reader.digits(2);
    if (!month || !reader.literal('-'))
        return std::nullopt;
    const std::optional<int> day = reader.digits(2);
    if (!day || !reader.literal('T'))
        return std::nullopt;
    const std::optional<int> hour = reader.digits(2);
    if (!hour || !reader.literal(':'))
        return std::nullopt;
    const std::optional<int> minute = reader.digits(2);
    if (!minute || !reader.literal(':'))
        return std::nullopt;
    const std::optional<int> second = reader.digits(2);
    if (!second)
        return std::nullopt;
    int millis = 0;
    if (withFraction) {
        if (!reader.literal('.'))
            return std::nullopt;
        const std::optional<int> fraction = reader.fraction();
        if (!fraction)
            return std::nullopt;
        millis = *fraction;
    }
    const std::optional<int> ahead = offset(reader);
    // Text left over after the offset, even a space, refuses the whole value.
    if (!ahead || !reader.atEnd())
        return std::nullopt;

    // QDate has no year 0: the year before 1 is -1, as in ISO 8601's 0000.
    const QDate calendarDate(*year == 0 ? -1 : *year, *month, *day);
    // A leap second (":60") has no QTime; it is refused rather than moved to another second.
    const QTime clock(*hour, *minute, *second, millis);
    if (!calendarDate.isValid() || !clock.isValid())
        return std::nullopt;
    // The offset is subtracted to reach UTC: 12:00 at "+02:00" becomes 10:00, and 23:00 at
    // "-05:00" becomes 04:00 the next day.
    return QDateTime(calendarDate, clock, Qt::UTC).addSecs(-*ahead);
}

} // namespace

std::optional<QDateTime> date(const QString& text)
{
    // A text with a fraction fails this first pass at the ".", where an offset is expected, and is
    // read again from the start.
    if (std::optional<QDateTime> whole = parse(text, false))
        return whole;
    return parse(text, true);
}

QString text(const QDateTime& time)
{
    // The conversion to UTC must come first, because the "Z" is a quoted literal and would be
    // written after a local time as well.
    return time.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

} // namespace ISOTime
