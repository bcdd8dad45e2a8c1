/*
 * Checks how launches agree on a single running instance: the first to claim a data folder runs,
 * and later ones hand it their URLs and activation token over a local socket. The data folder
 * holds the lock and a note of the socket's address, while the socket itself lies in the runtime
 * folder. All instances live in this one process, so awaitTask() has to keep the event loop
 * turning for both ends. Tests that look at what was delivered call record() once the claim has
 * succeeded and then compare the received list.
 */
#include "app/shell/SingleInstance.h"
#include "tests/support/AwaitTask.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <gmock/gmock.h>

namespace {

using Role = SingleInstance::Role;

struct Launch
{
    QList<QUrl> urls;
    QString activationToken;

    // Lets whole lists of launches be compared, with the order of the URLs counting too.
    friend bool operator==(const Launch&, const Launch&) = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Launch. It is used only to print a failed comparison.
void PrintTo(const Launch& launch, std::ostream* out)
{
    for (const QUrl& url : launch.urls)
        *out << url.toString().toStdString() << ' ';
    *out << "token " << launch.activationToken.toStdString();
}

class SingleInstanceTest : public testing::Test
{
protected:
    // Only names the folder. Tests that place a lock in it themselves have to create it first.
    QString data() const { return folders.filePath(QStringLiteral("data")); }
    QString runtime(const QString& name = QStringLiteral("run")) const
    {
        QDir(folders.path()).mkpath(name);
        return folders.filePath(name);
    }
    // Where the running instance says it listens.
    QString socketPath() const
    {
        QFile note(data() + QStringLiteral("/instance.address"));
        // Empty while no note has been written, so a test that connects must claim first.
        return note.open(QIODevice::ReadOnly) ? QString::fromUtf8(note.readAll()) : QString();
    }
    void record(SingleInstance& running)
    {
        // The connection ends with the instance. Instances are locals of a test and go before the
        // fixture does, so the captured pointer stays valid.
        QObject::connect(&running, &SingleInstance::received,
                         [this](const QList<QUrl>& urls, const QString& token) {
                             received.append({urls, token});
                         });
    }

    QTemporaryDir folders;
    QList<Launch> received;
};

TEST_F(SingleInstanceTest, ALaterLaunchHandsItsUrlsAndTokenToTheRunningOne)
{
    SingleInstance running(data(), runtime());
    ASSERT_EQ(awaitTask(running.claim({})), Role::running);
    record(running);

    // A scheme in capitals and a file name with a space have to come through the transfer
    // unchanged.
    const QList<QUrl> urls{QUrl(QStringLiteral("VELQUARIN-CODE://chat/7f1c")),
                           QUrl::fromLocalFile(QStringLiteral("/home/ada/a b.txt"))};
    SingleInstance later(data(), runtime());
    EXPECT_EQ(awaitTask(later.claim(urls, QStringLiteral("sway-token-1"))), Role::handedOver);
    // A launch with nothing to pass on still reports itself; it is the second, empty entry in the
    // comparison below.
    SingleInstance plain(data(), runtime());
    EXPECT_EQ(awaitTask(plain.claim({})), Role::handedOver);

    EXPECT_EQ(received, (QList<Launch>{{urls, QStringLiteral("sway-token-1")}, {{}, {}}}));
}

// Two copies with the same home share the saved state; their runtime folders may differ (a
// second login session, a sandbox), and must not let both run.
TEST_F(SingleInstanceTest, CopiesSharingTheDataFolderMeetWhateverTheirRuntimeFolders)
{
    SingleInstance running(data(), runtime(QStringLiteral("session-1")));
    ASSERT_EQ(awaitTask(running.claim({})), Role::running);
    record(running);

    const QUrl link(QStringLiteral("velquarin-code://chat/1"));
    SingleInstance elsewhere(data(), runtime(QStringLiteral("session-2")));
    EXPECT_EQ(awaitTask(elsewhere.claim({link})), Role::handedOver);
    EXPECT_EQ(received, (QList<Launch>{{{link}, {}}}));

    // A copy with a data folder of its own runs beside it, and leaves it reachable.
    SingleInstance other(folders.filePath(QStringLiteral("other-data")),
                         runtime(QStringLiteral("session-1")));
    EXPECT_EQ(awaitTask(other.claim({})), Role::running);
    // Run after the other copy has started in the same runtime folder: had that one taken over the
    // socket or its address, this launch would not reach the first instance.
    SingleInstance again(data(), runtime(QStringLiteral("session-1")));
    EXPECT_EQ(awaitTask(again.claim({})), Role::handedOver);
    // The link and the last launch make two; the copy with its own data folder delivered nothing
    // here.
    EXPECT_EQ(received.size(), 2);
}

// Two launches at the same moment: the other one holds the lock but does not listen yet.
TEST_F(SingleInstanceTest, ALaunchThatMeetsAnInstanceStillStartingHandsOverOnceItListens)
{
    QDir().mkpath(data());
    // Holding the lock by hand reproduces the moment at which an instance has started but has no
    // socket yet.
    auto starting = std::make_unique<QLockFile>(data() + QStringLiteral("/instance.lock"));
    ASSERT_TRUE(starting->tryLock(0));
    const QUrl link(QStringLiteral("velquarin-code://chat/2"));
    SingleInstance later(data(), runtime());
    // Its first look, which finds nobody listening, is made before claim() returns.
    QCoro::Task<Role> handing = later.claim({link}, {}, std::chrono::minutes(1));

    // Frees the lock for the instance created next. Its claim tries at once, while the waiting
    // launch gets its turn only when the event loop runs.
    starting.reset();
    SingleInstance running(data(), runtime());
    ASSERT_EQ(awaitTask(running.claim({})), Role::running);
    record(running);

    EXPECT_EQ(awaitTask(std::move(handing)), Role::handedOver);
    EXPECT_EQ(received, (QList<Launch>{{{link}, {}}}));
}

TEST_F(SingleInstanceTest, ALaunchWhoseLockHolderEndsBeforeListeningRunsItself)
{
    QDir().mkpath(data());
    auto starting = std::make_unique<QLockFile>(data() + QStringLiteral("/instance.lock"));
    ASSERT_TRUE(starting->tryLock(0));
    SingleInstance later(data(), runtime());
    // The generous limit keeps a slow machine from ending the wait early; the launch goes on as
    // soon as the lock is free.
    QCoro::Task<Role> claiming = later.claim({}, {}, std::chrono::minutes(1));

    starting.reset();
    EXPECT_EQ(awaitTask(std::move(claiming)), Role::running);
    record(later);
    // Running is not enough: the launch that took over must also listen, which a further launch
    // shows.
    SingleInstance next(data(), runtime());
    EXPECT_EQ(awaitTask(next.claim({})), Role::handedOver);
    EXPECT_EQ(received.size(), 1);
}

TEST_F(SingleInstanceTest, OnlyThisUserMayConnect)
{
    SingleInstance running(data(), runtime());
    ASSERT_EQ(awaitTask(running.claim({})), Role::running);
    ASSERT_TRUE(socketPath().startsWith(runtime())) << socketPath().toStdString();
    const QFile::Permissions permissions = QFileInfo(socketPath()).permissions();
    for (const QFile::Permission other : {QFile::ReadGroup, QFile::WriteGroup, QFile::ExeGroup,
                                          QFile::ReadOther, QFile::WriteOther, QFile::ExeOther})
        EXPECT_FALSE(permissions.testFlag(other)) << int(other);
    // Connecting to a local socket takes write permission on its file, so the owner must keep that
    // one.
    EXPECT_TRUE(permissions.testFlag(QFile::WriteUser));
}

TEST_F(SingleInstanceTest, WhatAnEndedInstanceLeftIsReplaced)
{
    // Copied while the instance is alive, because the path is needed after it has gone.
    QString left;
    {
        SingleInstance ended(data(), runtime());
        ASSERT_EQ(awaitTask(ended.claim({})), Role::running);
        left = socketPath();
    }
    // Its note stays, and a killed instance leaves its socket file too.
    QFile leftover(left);
    // An ordinary file at the old socket path is enough to occupy the name, which the next
    // instance has to clear before it can listen.
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();

    SingleInstance running(data(), runtime());
    ASSERT_EQ(awaitTask(running.claim({})), Role::running);
    record(running);
    SingleInstance later(data(), runtime());
    EXPECT_EQ(awaitTask(later.claim({QUrl(QStringLiteral("velquarin-code://chat/1"))})),
              Role::handedOver);
    EXPECT_EQ(received.size(), 1);
}

TEST_F(SingleInstanceTest, MalformedHandOversAreDroppedAndAnEarlierVersionsIsTaken)
{
    SingleInstance running(data(), runtime());
    ASSERT_EQ(awaitTask(running.claim({})), Role::running);
    record(running);

    // A message is a four-byte length followed by that many bytes. An empty list with its tag
    // takes 4 + 4 bytes, so its frame starts with the length 8.
    const auto framed = [](const QByteArray& payload) {
        QByteArray message;
        QDataStream(&message, QIODevice::WriteOnly) << quint32(payload.size());
        return message + payload;
    };
    const auto payload = [](quint32 tag, const QStringList& texts) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        out << tag << texts;
        return bytes;
    };
    QByteArray tooLong;
    // Only the length is sent, one above the limit, so the refusal cannot depend on the announced
    // bytes arriving.
    QDataStream(&tooLong, QIODevice::WriteOnly) << quint32(SingleInstance::messageLimit + 1);
    const QByteArray wrongTag = framed(payload(7, {}));
    // The frame is complete, but the token inside announces 0x10, or 16, bytes and only two
    // follow. The fault therefore shows only when the payload is read.
    const QByteArray brokenToken =
        framed(payload(0x56564431, {}) + QByteArray::fromHex("00000010ffff"));
    for (const QByteArray& message : {tooLong, wrongTag, brokenToken}) {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        ASSERT_TRUE(socket.waitForConnected(5000));
        socket.write(message);
        socket.flush();
        // The receiver refuses by closing the connection without a reply, and it must still serve
        // the next message in the loop.
        ASSERT_TRUE(waitUntil([&] { return socket.state() == QLocalSocket::UnconnectedState; }));
        EXPECT_TRUE(socket.readAll().isEmpty());
    }
    EXPECT_TRUE(received.isEmpty());

    // An instance of an earlier version sends its URLs without a token.
    QLocalSocket earlier;
    earlier.connectToServer(socketPath());
    ASSERT_TRUE(earlier.waitForConnected(5000));
    earlier.write(framed(payload(0x56564431, {QStringLiteral("velquarin-code://chat/3")})));
    ASSERT_TRUE(waitUntil([&] { return earlier.bytesAvailable() > 0; }));
    // An accepted message is answered with this one byte, and the missing token is delivered as an
    // empty one.
    EXPECT_EQ(earlier.readAll(), QByteArray("A"));
    EXPECT_EQ(received, (QList<Launch>{{{QUrl(QStringLiteral("velquarin-code://chat/3"))}, {}}}));
}

TEST_F(SingleInstanceTest, ALockHolderThatNeverListensLeavesTheLaunchUnanswered)
{
    QDir().mkpath(data());
    QLockFile held(data() + QStringLiteral("/instance.lock"));
    ASSERT_TRUE(held.tryLock(0));
    SingleInstance later(data(), runtime());
    // Nobody will ever listen here, so the limit always runs out and a short one keeps the test
    // quick.
    EXPECT_EQ(awaitTask(later.claim({}, {}, std::chrono::milliseconds(50))), Role::unanswered);
    EXPECT_EQ(later.errorString(),
              QStringLiteral("Velquarin Voda is already running but did not answer."));
}

TEST_F(SingleInstanceTest, AFolderWithoutRoomForTheLockStillLetsTheApplicationRun)
{
    // A file where a parent folder is needed makes creating the data folder fail for any user,
    // which taking away permissions would not do for root.
    QFile file(folders.filePath(QStringLiteral("a-file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    SingleInstance alone(file.fileName() + QStringLiteral("/data"), runtime());
    // Failing to lock is reported through the error text but does not stop the launch, so running
    // and an error can occur together.
    EXPECT_EQ(awaitTask(alone.claim({})), Role::running);
    EXPECT_FALSE(alone.errorString().isEmpty());
}

} // namespace
