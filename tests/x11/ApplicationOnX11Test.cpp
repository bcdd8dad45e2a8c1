#include "tests/support/ApplicationProcess.h"
#include "tests/support/WaitUntil.h"
#include "tests/x11/X11Desktop.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <gmock/gmock.h>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Notes that a key reached the window.
class KeySeen : public QObject
{
public:
    KeySeen(bool& seen, QObject* parent) : QObject(parent), m_seen(seen) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyRelease)
            m_seen = true;
        return false;
    }

private:
    bool& m_seen;
};

// The application program on an X11 desktop whose window manager prevents focus stealing: a
// window asking for the focus gets it only with the time of an action of the person's newer
// than their latest one elsewhere.
class ApplicationOnX11Test : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(desktop.connected()) << "no X server: run through with-window-manager";
        ASSERT_TRUE(waitUntil([&] { return desktop.managed(); }, 60'000))
            << "the window manager did not start";
    }

    ~ApplicationOnX11Test() override
    {
        if (running && running->state() != QProcess::NotRunning) {
            running->kill();
            running->waitForFinished();
        }
    }

    std::unique_ptr<QProcess> start(const QStringList& arguments, const QString& startupId = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!startupId.isEmpty())
            environment.insert(u"DESKTOP_STARTUP_ID"_s, startupId);
        return startApplication(data.path(), arguments, environment);
    }

    X11Desktop desktop;
    QTemporaryDir data;
    std::unique_ptr<QProcess> running;
};

TEST_F(ApplicationOnX11Test, ASecondStartFromALauncherBringsTheWindowForwardAndEndsItsLaunch)
{
    running = start({});
    ASSERT_TRUE(running->waitForStarted());
    const qint64 pid = running->processId();
    ASSERT_TRUE(waitUntil([&] { return desktop.activeProcess() == pid; }, 60'000))
        << "the main window never came";
    // The person turns to another program's window.
    QWidget other;
    other.setWindowTitle(u"Another program"_s);
    other.resize(400, 300);
    other.show();
    desktop.activateAsPager(quint32(other.winId()));
    ASSERT_TRUE(waitUntil(
        [&] { return desktop.activeProcess() == QCoreApplication::applicationPid(); }, 60'000));

    // Then clicks a link: the launcher stamps the start with the time of the click.
    const QString startupId = u"launcher-1_TIME"_s + QString::number(desktop.now());
    std::unique_ptr<QProcess> second = start({u"velquarin-code://chat/1"_s}, startupId);
    ASSERT_TRUE(second->waitForFinished(60'000));
    EXPECT_EQ(second->exitCode(), 0);

    EXPECT_TRUE(waitUntil([&] { return desktop.activeProcess() == pid; }, 60'000))
        << "the running window was not brought forward";
    EXPECT_TRUE(waitUntil(
        [&] { return desktop.startupMessages().contains("remove: ID=" + startupId.toUtf8()); },
        60'000))
        << "the launch was not said to have finished";
}

} // namespace
