#include "app/shell/SingleInstance.h"
#include "tests/support/AwaitTask.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <gmock/gmock.h>

namespace {

using Role = SingleInstance::Role;

class SingleInstanceTest : public testing::Test
{
protected:
    QString path() const { return folder.filePath(QStringLiteral("instance.socket")); }

    QTemporaryDir folder;
};

TEST_F(SingleInstanceTest, ALaterLaunchHandsItsUrlsToTheRunningOne)
{
    SingleInstance running(path());
    ASSERT_EQ(awaitTask(running.claim({})), Role::running);
    QList<QList<QUrl>> received;
    QObject::connect(&running, &SingleInstance::received,
                     [&](const QList<QUrl>& urls) { received.append(urls); });

    const QList<QUrl> urls{QUrl(QStringLiteral("VELQUARIN-CODE://chat/7f1c")),
                           QUrl::fromLocalFile(QStringLiteral("/home/ada/a b.txt"))};
    SingleInstance later(path());
    EXPECT_EQ(awaitTask(later.claim(urls)), Role::handedOver);
    SingleInstance plain(path());
    EXPECT_EQ(awaitTask(plain.claim({})), Role::handedOver);

    EXPECT_EQ(received, (QList<QList<QUrl>>{urls, {}}));
}

TEST_F(SingleInstanceTest, OnlyThisUserMayConnect)
{
    SingleInstance running(path());
    ASSERT_EQ(awaitTask(running.claim({})), Role::running);
    const QFile::Permissions permissions = QFileInfo(path()).permissions();
    for (const QFile::Permission other : {QFile::ReadGroup, QFile::WriteGroup, QFile::ExeGroup,
                                          QFile::ReadOther, QFile::WriteOther, QFile::ExeOther})
        EXPECT_FALSE(permissions.testFlag(other)) << int(other);
    EXPECT_TRUE(permissions.testFlag(QFile::WriteUser));
}

TEST_F(SingleInstanceTest, ASocketLeftByAnEndedInstanceIsReplaced)
{
    QFile leftover(path());
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();

    SingleInstance running(path());
    ASSERT_EQ(awaitTask(running.claim({})), Role::running);
    int received = 0;
    QObject::connect(&running, &SingleInstance::received, [&] { ++received; });
    SingleInstance later(path());
    EXPECT_EQ(awaitTask(later.claim({QUrl(QStringLiteral("velquarin-code://chat/1"))})),
              Role::handedOver);
    EXPECT_EQ(received, 1);
}

TEST_F(SingleInstanceTest, AfterTheRunningInstanceEndsTheNextLaunchRuns)
{
    {
        SingleInstance first(path());
        ASSERT_EQ(awaitTask(first.claim({})), Role::running);
    }
    SingleInstance second(path());
    EXPECT_EQ(awaitTask(second.claim({})), Role::running);
}

TEST_F(SingleInstanceTest, MalformedHandOversAreDroppedAndTheNextOneWorks)
{
    SingleInstance running(path());
    ASSERT_EQ(awaitTask(running.claim({})), Role::running);
    int received = 0;
    QObject::connect(&running, &SingleInstance::received, [&] { ++received; });

    QByteArray tooLong;
    QDataStream(&tooLong, QIODevice::WriteOnly) << quint32(SingleInstance::messageLimit + 1);
    QByteArray wrongTag;
    {
        QByteArray payload;
        QDataStream(&payload, QIODevice::WriteOnly) << quint32(7) << QStringList{};
        QDataStream(&wrongTag, QIODevice::WriteOnly) << quint32(payload.size());
        wrongTag += payload;
    }
    for (const QByteArray& message : {tooLong, wrongTag}) {
        QLocalSocket socket;
        socket.connectToServer(path());
        ASSERT_TRUE(socket.waitForConnected(5000));
        socket.write(message);
        socket.flush();
        ASSERT_TRUE(waitUntil([&] { return socket.state() == QLocalSocket::UnconnectedState; }));
        EXPECT_TRUE(socket.readAll().isEmpty());
    }
    EXPECT_EQ(received, 0);

    SingleInstance later(path());
    EXPECT_EQ(awaitTask(later.claim({})), Role::handedOver);
    EXPECT_EQ(received, 1);
}

TEST_F(SingleInstanceTest, ALockHolderThatNeverListensLeavesTheLaunchUnanswered)
{
    QLockFile held(path() + QStringLiteral(".lock"));
    ASSERT_TRUE(held.tryLock(0));
    SingleInstance later(path());
    EXPECT_EQ(awaitTask(later.claim({}, std::chrono::milliseconds(50))), Role::unanswered);
    EXPECT_EQ(later.errorString(),
              QStringLiteral("Velquarin Voda is already running but did not answer."));
}

TEST_F(SingleInstanceTest, AFolderWithoutRoomForTheLockStillLetsTheApplicationRun)
{
    SingleInstance alone(folder.filePath(QStringLiteral("missing/instance")));
    EXPECT_EQ(awaitTask(alone.claim({})), Role::running);
    EXPECT_FALSE(alone.errorString().isEmpty());
}

} // namespace
