// Any answer the server sends is read as a record, whose accessors never fail, and the request
// actions built on such a record either refuse it or make a request that stays on the server,
// with every identifier as one path segment of its own.
#include "client/actions/ActionKit.h"
#include "client/actions/ArchiveChange.h"
#include "client/actions/AutomationRequest.h"
#include "client/actions/DeviceAction.h"
#include "client/actions/FolderAction.h"
#include "client/actions/FolderProjects.h"
#include "client/actions/InboxAction.h"
#include "client/actions/ResearchRead.h"
#include "client/api/Change.h"
#include "client/api/JsonParseError.h"
#include "client/api/Origin.h"
#include "client/api/PathSegment.h"
#include "client/api/Record.h"
#include "client/api/VudiError.h"
#include "client/text/TextRules.h"
#include "fuzz/Require.h"

#include <QJsonArray>
#include <cstdint>
#include <functional>

namespace {

const Origin& server()
{
    // Built on the first call and kept for later inputs; the checks only compute URLs from it.
    static const Origin origin(QStringLiteral("https://vudi.test"));
    return origin;
}

bool isSeparator(QChar c)
{
    // Characters that could end a path segment or start a query, a fragment or a percent escape,
    // along with control characters.
    return c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char('?') ||
           c == QLatin1Char('#') || c == QLatin1Char('%') || c.category() == QChar::Other_Control;
}

// Both segment makers may either accept the text or throw VudiError with status 0. An exception of
// another type is not caught here and ends the run.
void checkSegment(const QString& text)
{
    try {
        const QString segment = pathSegment(text);
        // The segment must equal the input, so text that does not fit has to be refused and not
        // rewritten: "a/b" must throw, since escaping it to "a%2Fb" would fail here.
        require(segment == text && !segment.isEmpty());
        require(segment != QLatin1String(".") && segment != QLatin1String(".."));
        require(std::none_of(segment.begin(), segment.end(), isSeparator));
    } catch (const VudiError& refusal) {
        require(refusal.status() == 0);
    }
    try {
        // The message handed in must come back unchanged in the refusal, which the catch below
        // compares.
        require(TextRules::isUuid(ActionKit::uuidSegment(text, QStringLiteral("No."))));
    } catch (const VudiError& refusal) {
        require(refusal.message() == QLatin1String("No.") && refusal.status() == 0);
    }
    // The answer is dropped; the call only has to return for arbitrary text.
    ActionKit::isHexDigest(text);
}

// Every accessor on every key, and on the records inside, to a small depth.
void readAll(const Record& record, int depth)
{
    // Results are discarded here because the check is that these calls return, whatever types the
    // fields hold.
    record.id();
    record.title();
    record.archived();
    record.isVoda();
    record.managed();
    record.execution();
    const QStringList keys = record.fields().keys();
    for (const QString& key : keys) {
        const QString text = record.text(key, QStringLiteral("fallback"));
        // Without this test the fallback word could be checked in place of input, as it may stand
        // in for a value that is not a string.
        if (record.fields().value(key).isString())
            checkSegment(text);
        // Each reader is tried on the key regardless of the value's JSON type, so mismatched types
        // are exercised too.
        record.number(key);
        record.flag(key);
        ActionKit::isTrue(record, key);
        ActionKit::wholeNumber(record, key);
        for (const QString& each : record.strings(key))
            checkSegment(each);
        // Depth bounds the recursion: starting from 3, nested records are read at 2, 1 and 0, and
        // those at 0 have their own keys read but are not descended into.
        if (depth > 0) {
            readAll(record.object(key), depth - 1);
            for (const Record& inner : record.records(key))
                readAll(inner, depth - 1);
        }
    }
    // A merged field must win over one already there: a record holding "k" as text has to read as
    // the number 1 afterwards.
    require(record.merging({{QStringLiteral("k"), 1}}).number(QStringLiteral("k")) == 1);
}

// A refused action sends nothing; any other goes to the server, its identifiers whole segments.
void checkAction(const std::function<Change()>& make)
{
    Change change;
    try {
        change = make();
    } catch (const VudiError& refusal) {
        require(refusal.status() == 0 && !refusal.message().isEmpty());
        return;
    }
    require(change.path.startsWith(QLatin1String("/api/")));
    // Dropping the leading slash keeps the first segment from being empty: "/api/a/b" gives "api",
    // "a" and "b". A doubled or trailing slash, as an empty identifier would leave, yields an
    // empty segment and fails.
    const QStringList segments = change.path.mid(1).split(QLatin1Char('/'));
    for (const QString& segment : segments)
        require(!segment.isEmpty() && segment != QLatin1String(".") &&
                segment != QLatin1String(".."));
    const QUrl url = server().endpoint(change.path, change.query);
    // The decoded path must match the one the action made, so no part of an identifier may have
    // slipped into the query or fragment or been altered by escaping.
    require(server().contains(url) && url.path(QUrl::FullyDecoded) == change.path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    Record record;
    try {
        // Bytes that are not JSON, or JSON refused as a record, are valid outcomes and end this
        // input; other exceptions pass through and count as failures.
        record = Record::fromData(bytes);
    } catch (const JsonParseError&) {
        return 0;
    } catch (const VudiError&) {
        return 0;
    }
    readAll(record, 3);

    // The same record is offered to each action whether or not its fields suit it. Separate calls
    // let the later actions run after an earlier one refuses.
    checkAction([&] { return archiveChange(record); });
    checkAction([&] { return AutomationRequest::runs(record); });
    checkAction([&] { return folderProjects(record); });
    checkAction([&] { return ResearchRead::run(record); });
    // The file path comes from the record as well, so one input can vary the identifier and the
    // path together.
    checkAction([&] { return ResearchRead::files(record, record.text(QStringLiteral("path"))); });
    // Creating the action and applying it both happen inside the lambda, so a title refused at
    // either step is handled as a refusal.
    checkAction([&] { return DeviceAction::rename(record.title()).change(record); });
    checkAction([&] { return DeviceAction::stopAll().change(record); });
    checkAction([&] { return DeviceAction::remove().change(record); });
    checkAction([&] { return FolderAction::turnOffAppControl().change(record); });
    checkAction([&] {
        // The project is a nested object of the same input, so its identifier and the record's own
        // can differ or be missing independently.
        return FolderAction::project(record.object(QStringLiteral("entry")),
                                     record.text(QStringLiteral("policy")))
            .change(record);
    });
    checkAction([&] { return InboxAction::dismiss().change(record); });
    checkAction([&] { return InboxAction::retry().change(record); });
    checkAction([&] { return InboxAction::clearBlocker().change(record); });
    return 0;
}
