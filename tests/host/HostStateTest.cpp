/*
 * Tests the host state in memory and its JSON form. In memory these are the rules for being signed
 * in and accepted, the handling of unusable key bytes, and how denials withdraw a folder's grants.
 * For JSON, encode and decode must round-trip; decode accepts unknown keys and missing optional
 * ones, but gives no state at all if any required key is missing or a value has the wrong type.
 * The decoding tests start from minimalFile and change it, while fullState fills in the optional
 * parts.
 */
#include "host/store/HostState.h"
#include "host/signing/InstallationKey.h"
#include "host/store/HostStateJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gmock/gmock.h>

namespace {

using Denial = HostState::Denial;
using Folder = HostState::Folder;

QJsonObject parse(const QByteArray& json)
{
    // Text that is no JSON object gives an empty object, so this helper suits known good text;
    // tests of bad input hand their bytes straight to decode.
    return QJsonDocument::fromJson(json).object();
}

QByteArray text(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A state file as another writer might leave it: every key present, no optional ones.
QJsonObject minimalFile()
{
    return parse(R"({"server":"https://vudi.example","installationKey":"","deviceId":"d-1",
        "deviceName":"Desk","account":{"id":"a-1","email":"ana@example.com","name":"Ana"},
        "accessToken":"","accessExpiresAt":1700000000000,"refreshToken":"",
        "folders":[{"id":"f-1","path":"/src/app","name":"app","appControl":true,
                    "tavroDelegation":false}]})");
}

Folder folder(const char* id, bool appControl, bool tavroDelegation,
              std::optional<QByteArray> bookmark = {}, std::optional<QString> canonicalId = {})
{
    // Path and name both derive from the id: "f-2" becomes the folder "/src/f-2" with the name
    // "f-2".
    Folder result(QString::fromLatin1(id), QStringLiteral("/src/") + QLatin1String(id),
                  QString::fromLatin1(id));
    result.appControl = appControl;
    result.tavroDelegation = tavroDelegation;
    result.bookmark = std::move(bookmark);
    result.canonicalId = std::move(canonicalId);
    return result;
}

HostState fullState()
{
    // The key is made from fixed bytes, so two calls give equal states. The equality test depends
    // on that.
    HostState state(QStringLiteral("https://vudi.example"),
                    InstallationKey(QByteArray(32, '\x07')));
    state.deviceId = QStringLiteral("d-1");
    state.deviceName = QStringLiteral("Desk");
    state.account = {QStringLiteral("a-1"), QStringLiteral("ana@example.com"),
                     QStringLiteral("Ana")};
    state.accessToken = QStringLiteral("access");
    state.accessExpiresAt = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
    state.refreshToken = QStringLiteral("refresh");
    state.confirmedAt = QDateTime::fromMSecsSinceEpoch(1700000100000, Qt::UTC);
    const Folder plain(QStringLiteral("f-1"), QStringLiteral("/src/app"), QStringLiteral("app"));
    // The length is given because the data starts with a zero byte, where a plain C string would
    // end: 0x00, 0xff, a space and the 8 letters make 11. The space also ends the hex escape,
    // which would otherwise take in the letter b.
    const Folder marked =
        folder("f-2", true, true, QByteArray("\x00\xff bookmark", 11), QStringLiteral("dev:ino"));
    state.folders = {plain, marked};
    // One denial has no counter set and the other lacks only the middle one, so both empty and
    // partly filled denials go through the encoder. The large negative number lies near the lower
    // end of the signed 64-bit range.
    state.denied = QMap<QString, Denial>{
        {QStringLiteral("f-1"), Denial{}},
        {QStringLiteral("f-2"), Denial{1, std::nullopt, -9'000'000'000'000'000'000}},
    };
    // Minus 401.25 seconds: a negative skew that is not a whole number of seconds, so lost signs
    // or rounding to seconds would show.
    state.skew = std::chrono::milliseconds(-401'250);
    return state;
}

TEST(HostState, FreshStateHoldsOnlyServerAndKey)
{
    const InstallationKey key;
    const HostState state(QStringLiteral("https://vudi.example"), key);
    EXPECT_EQ(state.server, QStringLiteral("https://vudi.example"));
    EXPECT_EQ(state.installationKey, key.raw());
    // An access expiry that was never set is the first instant of year 1, a valid time long past,
    // not a null date.
    EXPECT_EQ(state.accessExpiresAt.toUTC().toString(Qt::ISODate),
              QStringLiteral("0001-01-01T00:00:00Z"));
    EXPECT_FALSE(state.confirmedAt);
    EXPECT_FALSE(state.denied);
    EXPECT_TRUE(state.folders.isEmpty());
    EXPECT_TRUE(state.deviceId.isEmpty() && state.refreshToken.isEmpty());
    EXPECT_EQ(state.key().publicKey(), key.publicKey());
}

TEST(HostState, SignedInNeedsDeviceAndRefreshTokenAndAcceptedAlsoConfirmation)
{
    struct Case
    {
        const char* deviceId;
        const char* refreshToken;
        bool confirmed;
        bool signedIn;
        bool accepted;
    };
    // The second and third rows have a confirmation but only half a sign-in, which must count as
    // neither signed in nor accepted. The fourth is signed in and waits only for the confirmation.
    const Case cases[] = {
        {"", "", false, false, false},        {"d-1", "", true, false, false},
        {"", "refresh", true, false, false},  {"d-1", "refresh", false, true, false},
        {"d-1", "refresh", true, true, true},
    };
    for (const Case& c : cases) {
        HostState state(QStringLiteral("https://vudi.example"), InstallationKey());
        state.deviceId = QString::fromUtf8(c.deviceId);
        state.refreshToken = QString::fromUtf8(c.refreshToken);
        if (c.confirmed)
            state.confirmedAt = QDateTime::currentDateTimeUtc();
        EXPECT_EQ(state.signedIn(), c.signedIn) << c.deviceId << "/" << c.refreshToken;
        EXPECT_EQ(state.accepted(), c.accepted) << c.deviceId << "/" << c.refreshToken;
    }
}

TEST(HostState, KeyOfBytesThatAreNoKeyIsANewRandomKeyEachTime)
{
    // A key has 32 bytes, so besides no bytes at all the lengths just below and just above are
    // tried.
    for (const QByteArray& bytes : {QByteArray(), QByteArray(31, 'x'), QByteArray(33, 'x')}) {
        HostState state;
        state.installationKey = bytes;
        const QString first = state.key().publicKey();
        EXPECT_NE(first, state.key().publicKey());
        // key() must leave the unusable bytes in place, so a caller who needs the same key twice
        // has to keep the returned one.
        EXPECT_EQ(state.installationKey, bytes) << "the random key is stored nowhere";
    }
}

TEST(HostState, CountingWithdrawsTheGrantsThatADenialNames)
{
    struct Case
    {
        const char* name;
        std::optional<Denial> denial;
        bool appControl;
        bool tavroDelegation;
    };
    // The counters stand in the order app, tavro, forget. The first two each withdraw one grant,
    // forget withdraws both, and a denial with no counter set withdraws nothing.
    const Case cases[] = {
        {"no denial", std::nullopt, true, true},
        {"empty denial", Denial{}, true, true},
        {"app", Denial{4, std::nullopt, std::nullopt}, false, true},
        {"tavro", Denial{std::nullopt, 4, std::nullopt}, true, false},
        {"forget", Denial{std::nullopt, std::nullopt, 4}, false, false},
    };
    // Bookmark and canonical id are filled in so that the comparison also shows counting() keeps
    // them.
    const Folder marked = folder("f-1", true, true, QByteArray("mark"), QStringLiteral("id"));
    for (const Case& c : cases) {
        Folder expected = marked;
        expected.appControl = c.appControl;
        expected.tavroDelegation = c.tavroDelegation;
        EXPECT_EQ(marked.counting(c.denial), expected) << c.name;

        HostState state;
        // The second folder has the same grants but no denial under its id, so it must come out
        // unchanged.
        state.folders = {marked, folder("f-2", true, true)};
        if (c.denial)
            state.denied = QMap<QString, Denial>{{QStringLiteral("f-1"), *c.denial}};
        const QList<Folder> counted = state.counting();
        ASSERT_EQ(counted.size(), 2);
        EXPECT_EQ(counted[0], expected) << c.name;
        EXPECT_EQ(counted[1], state.folders[1]) << c.name;
    }

    const Folder off = folder("f-3", false, false);
    EXPECT_EQ(off.counting(Denial{}), off) << "a denial never turns a grant on";
}

TEST(HostState, EqualityComparesBookmarkBytesAndEachDenialCounter)
{
    const HostState state = fullState();
    EXPECT_EQ(state, fullState());

    // Each copy below differs in one small place: a single bookmark byte, one counter raised from
    // 1 to 2, and a confirmation later by one millisecond.
    HostState bookmark = state;
    (*bookmark.folders[1].bookmark)[0] = 'x';
    EXPECT_NE(state, bookmark);

    HostState counter = state;
    (*counter.denied)[QStringLiteral("f-2")].app = 2;
    EXPECT_NE(state, counter);

    HostState instant = state;
    instant.confirmedAt = state.confirmedAt->addMSecs(1);
    EXPECT_NE(state, instant);
}

TEST(HostStateJson, WritesCompactJsonWithOptionalKeysOnlyWhenPresent)
{
    HostState state(QStringLiteral("https://vudi.example"), InstallationKey(QByteArray(32, '\0')));
    state.folders = {
        Folder(QStringLiteral("f-1"), QStringLiteral("/src/app"), QStringLiteral("app"))};
    state.denied = QMap<QString, Denial>{{QStringLiteral("f-1"), Denial{}}};
    const QByteArray json = HostStateJson::encode(state);

    // Indented output would contain both line breaks and a space after the colon.
    EXPECT_FALSE(json.contains('\n'));
    EXPECT_FALSE(json.contains(": "));
    // Comparing parsed objects leaves key order out of it. The absent confirmation, skew, bookmark
    // and canonical id must have no key, while a denial without counters still keeps its folder's
    // entry as an empty object.
    EXPECT_EQ(parse(json), parse(R"({"server":"https://vudi.example",
        "installationKey":"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=","deviceId":"",
        "deviceName":"","account":{"id":"","email":"","name":""},"accessToken":"",
        "accessExpiresAt":-62135596800000,"refreshToken":"",
        "folders":[{"id":"f-1","path":"/src/app","name":"app","appControl":false,
                    "tavroDelegation":false}],
        "denied":{"f-1":{}}})"));
    // The raw text is checked as well, since the parsed comparison says nothing about how the
    // number was spelled. It is the year 1 default in milliseconds, negative because it lies
    // before 1970.
    EXPECT_TRUE(json.contains("\"accessExpiresAt\":-62135596800000"));
}

TEST(HostStateJson, WritesTimesAndTheSkewAsMillisecondsAndBytesAsBase64)
{
    const QJsonObject json = parse(HostStateJson::encode(fullState()));
    EXPECT_EQ(json.value(QStringLiteral("accessExpiresAt")).toInteger(), 1700000000123);
    EXPECT_EQ(json.value(QStringLiteral("confirmedAt")).toInteger(), 1700000100000);
    EXPECT_EQ(json.value(QStringLiteral("skew")).toInteger(), -401250);
    // The 11 bookmark bytes become 16 base64 characters; the first three, 00 ff 20, give "AP8g".
    const QJsonObject marked = json.value(QStringLiteral("folders")).toArray().at(1).toObject();
    EXPECT_EQ(marked.value(QStringLiteral("bookmark")).toString(),
              QStringLiteral("AP8gYm9va21hcms="));
    EXPECT_EQ(marked.value(QStringLiteral("canonicalId")).toString(), QStringLiteral("dev:ino"));
    // A counter that is not set is left out, not written as null, so f-2 has no "tavro" key.
    EXPECT_EQ(json.value(QStringLiteral("denied")).toObject(),
              parse(R"({"f-1":{},"f-2":{"app":1,"forget":-9000000000000000000}})"));
}

TEST(HostStateJson, ReadsBackWhatItWrote)
{
    const HostState state = fullState();
    EXPECT_EQ(HostStateJson::decode(HostStateJson::encode(state)), state);
}

TEST(HostStateJson, ReadsAFileWithoutOptionalKeysAndIgnoresUnknownOnes)
{
    QJsonObject file = minimalFile();
    // Unknown keys are added at three levels, in the file itself, in a folder and in a denial, and
    // each must be skipped.
    file.insert(QStringLiteral("futureKey"), 5);
    QJsonArray folders = file.value(QStringLiteral("folders")).toArray();
    QJsonObject folder = folders.at(0).toObject();
    folder.insert(QStringLiteral("colour"), QStringLiteral("blue"));
    // Qt's JSON values are copies, so a changed folder has to be put back into the array, and the
    // array back into the file.
    folders[0] = folder;
    file.insert(QStringLiteral("folders"), folders);
    file.insert(QStringLiteral("denied"), parse(R"({"f-1":{"tavro":3,"extra":true}})"));

    const std::optional<HostState> state = HostStateJson::decode(text(file));
    ASSERT_TRUE(state);
    EXPECT_FALSE(state->confirmedAt);
    // An absent skew reads as zero, whereas the other absent optional values stay unset.
    EXPECT_EQ(state->skew.count(), 0);
    EXPECT_FALSE(state->folders[0].bookmark);
    EXPECT_FALSE(state->folders[0].canonicalId);
    EXPECT_TRUE(state->folders[0].appControl);
    EXPECT_EQ(state->account.email, QStringLiteral("ana@example.com"));
    EXPECT_EQ(state->accessExpiresAt, QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC));
    EXPECT_EQ(state->denied->value(QStringLiteral("f-1")), (Denial{std::nullopt, 3, std::nullopt}));

    // For an optional key, null means the same as leaving it out. A required key gets no such
    // leniency, as the "server null" case further down shows.
    QJsonObject nulls = minimalFile();
    nulls.insert(QStringLiteral("confirmedAt"), QJsonValue::Null);
    nulls.insert(QStringLiteral("denied"), QJsonValue::Null);
    const std::optional<HostState> withNulls = HostStateJson::decode(text(nulls));
    ASSERT_TRUE(withNulls);
    EXPECT_FALSE(withNulls->confirmedAt);
    EXPECT_FALSE(withNulls->denied);
}

TEST(HostStateJson, KeepsTheNearestMillisecondOfATimeWithAFraction)
{
    QJsonObject file = minimalFile();
    // .6 rounds up, from 123 to 124, where cutting off would give 123; .25 rounds down to the
    // whole value.
    file.insert(QStringLiteral("accessExpiresAt"), 1700000000123.6);
    file.insert(QStringLiteral("confirmedAt"), 1700000000000.25);
    const std::optional<HostState> state = HostStateJson::decode(text(file));
    ASSERT_TRUE(state);
    EXPECT_EQ(state->accessExpiresAt.toMSecsSinceEpoch(), 1700000000124);
    EXPECT_EQ(state->confirmedAt->toMSecsSinceEpoch(), 1700000000000);
}

TEST(HostStateJson, GivesNoStateForAMissingRequiredKeyOrAValueOfAnotherType)
{
    const QJsonObject folder =
        minimalFile().value(QStringLiteral("folders")).toArray().at(0).toObject();
    const QJsonObject account = minimalFile().value(QStringLiteral("account")).toObject();
    const auto withFolder = [](const QJsonObject& changed) {
        QJsonObject file = minimalFile();
        file.insert(QStringLiteral("folders"), QJsonArray{changed});
        return file;
    };
    // The object is taken by value, so each case changes its own copy and the shared folder and
    // account stay whole for the next.
    const auto without = [](QJsonObject object, const char* key) {
        object.remove(QString::fromLatin1(key));
        return object;
    };
    const auto with = [](QJsonObject object, const char* key, const QJsonValue& value) {
        object.insert(QString::fromLatin1(key), value);
        return object;
    };

    QList<std::pair<QString, QJsonObject>> cases;
    // These loops take out one required key at a time, so a failure names the exact key whose
    // absence was let through.
    for (const char* key : {"server", "installationKey", "deviceId", "deviceName", "account",
                            "accessToken", "accessExpiresAt", "refreshToken", "folders"})
        cases.append(
            {QStringLiteral("without %1").arg(QLatin1String(key)), without(minimalFile(), key)});
    for (const char* key : {"id", "path", "name", "appControl", "tavroDelegation"})
        cases.append({QStringLiteral("folder without %1").arg(QLatin1String(key)),
                      withFolder(without(folder, key))});
    for (const char* key : {"id", "email", "name"})
        cases.append({QStringLiteral("account without %1").arg(QLatin1String(key)),
                      with(minimalFile(), "account", without(account, key))});
    cases.append({QStringLiteral("server null"), with(minimalFile(), "server", QJsonValue::Null)});
    cases.append({QStringLiteral("server a number"), with(minimalFile(), "server", 5)});
    cases.append({QStringLiteral("time a string"),
                  with(minimalFile(), "accessExpiresAt", QStringLiteral("soon"))});
    cases.append(
        {QStringLiteral("folders an object"), with(minimalFile(), "folders", QJsonObject())});
    cases.append({QStringLiteral("folder a string"),
                  with(minimalFile(), "folders", QJsonArray{QStringLiteral("f-1")})});
    cases.append({QStringLiteral("grant a string"),
                  withFolder(with(folder, "appControl", QStringLiteral("yes")))});
    // One unreadable bookmark rejects the whole file; the folder is not loaded without it.
    cases.append({QStringLiteral("bookmark not base64"),
                  withFolder(with(folder, "bookmark", QStringLiteral("%%%")))});
    cases.append({QStringLiteral("key not base64"),
                  with(minimalFile(), "installationKey", QStringLiteral("not base64!"))});
    cases.append(
        {QStringLiteral("denial a number"), with(minimalFile(), "denied", parse(R"({"f-1":1})"))});
    // Unlike the times, which are rounded, a skew or a counter with a fraction is refused.
    cases.append({QStringLiteral("skew with a fraction"), with(minimalFile(), "skew", 1.5)});
    cases.append({QStringLiteral("denial counter with a fraction"),
                  with(minimalFile(), "denied", parse(R"({"f-1":{"app":1.5}})"))});

    // The unchanged file must decode, or every case below could pass for a reason other than its
    // own change.
    ASSERT_TRUE(HostStateJson::decode(text(minimalFile())));
    for (const auto& [name, file] : cases)
        EXPECT_FALSE(HostStateJson::decode(text(file))) << name.toStdString();
    // Nothing at all, a cut-off object, and two well-formed documents whose top level is no
    // object.
    for (const QByteArray& json :
         {QByteArray(), QByteArray("{"), QByteArray("[]"), QByteArray("\"host\"")})
        EXPECT_FALSE(HostStateJson::decode(json)) << json.constData();
}

} // namespace
