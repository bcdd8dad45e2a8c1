// Schedules and times from the server and from files other programs write: an automation's
// cron text, the server's ISO 8601 times, an HTTP "Date" header and JSON numbers of seconds.
// What reads as a time is a valid one that writes back as the same time, and a recognised
// schedule writes back as a text that reads as the same schedule.
#include "client/actions/ISOTime.h"
#include "client/actions/Recurrence.h"
#include "client/stores/StoredTime.h"
#include "client/text/TextRules.h"
#include "fuzz/Require.h"
#include "host/link/HttpDate.h"
#include "host/link/JsonSeconds.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

void checkSchedule(const QString& text)
{
    const Recurrence schedule(text);
    if (schedule.kind() == Recurrence::Kind::Custom) {
        require(schedule.cron() == TextRules::trimmed(text));
        return;
    }
    require(schedule.minute() >= 0 && schedule.minute() <= 59);
    require(schedule.hour() >= 0 && schedule.hour() <= 23);
    require(schedule.day() >= 0 && schedule.day() <= 6);
    require(Recurrence(schedule.cron()) == schedule);
}

void checkIsoTime(const QString& text)
{
    const std::optional<QDateTime> time = ISOTime::date(text);
    if (!time)
        return;
    require(time->isValid() && time->timeSpec() == Qt::UTC);
    // The client writes back only years of four digits.
    if (time->date().year() < 1 || time->date().year() > 9999)
        return;
    const QDateTime whole = time->addMSecs(-time->time().msec());
    require(ISOTime::date(ISOTime::text(*time)) == whole);
}

void checkHttpDate(const QByteArray& bytes)
{
    const std::optional<QDateTime> time = readHttpDate(bytes);
    if (!time)
        return;
    require(time->isValid() && time->timeSpec() == Qt::UTC);
    const QString written =
        QLocale::c().toString(*time, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss"));
    require(readHttpDate((written + QStringLiteral(" GMT")).toLatin1()) == time);
}

void checkSeconds(double seconds)
{
    const QJsonValue value(seconds);
    const std::chrono::milliseconds millis = jsonSeconds(value, std::chrono::milliseconds(-1));
    require(std::llabs(millis.count()) <= 1'000'000'000'000'000);

    const std::optional<QDateTime> stored = StoredTime::fromJson(value);
    if (!stored)
        return;
    require(stored->isValid());
    const double back = StoredTime::toJson(*stored).toDouble();
    require(std::fabs(back - seconds) <= 0.0005 + std::fabs(seconds) * 1e-15);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);
    checkSchedule(text);
    checkIsoTime(text);
    checkHttpDate(bytes);
    // Numbers as the JSON reader gives them: the text as one, and the first eight bytes when
    // they hold a finite one.
    const QJsonDocument typed = QJsonDocument::fromJson("[" + bytes + "]");
    for (const QJsonValue& value : typed.array())
        if (value.isDouble())
            checkSeconds(value.toDouble());
    if (size >= sizeof(double)) {
        double seconds = 0;
        std::memcpy(&seconds, data, sizeof seconds);
        if (std::isfinite(seconds))
            checkSeconds(seconds);
    }
    return 0;
}
