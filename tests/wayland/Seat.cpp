/*
 * Drives the helper process over its pipes: one command line out, one answer line back, strictly
 * in turn. The constructor waits for "ready" before commands may follow.
 */
#include "tests/wayland/Seat.h"

#include "tests/support/BuildPaths.h"

#include <QSize>

namespace {

constexpr int answerWait = 30'000;

// A read may bring only part of a line, hence the loop. Empty on a timeout or when the helper has
// ended.
QString line(QProcess& helper)
{
    while (!helper.canReadLine()) {
        if (!helper.waitForReadyRead(answerWait))
            return {};
    }
    return QString::fromUtf8(helper.readLine()).trimmed();
}

} // namespace

Seat::Seat()
{
    m_helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_helper.start(BuildPaths::waylandSeat());
    if (!m_helper.waitForStarted())
        m_error = QStringLiteral("the seat did not start: ") + m_helper.errorString();
    else if (line(m_helper) != QStringLiteral("ready"))
        m_error = QStringLiteral("the seat found no virtual pointer or keyboard");
}

Seat::~Seat()
{
    // End of input is what ends the helper's command loop.
    m_helper.closeWriteChannel();
    if (!m_helper.waitForFinished())
        m_helper.kill();
}

void Seat::click(QPoint place, QSize layout)
{
    // The helper scales the move by this size, so it goes first.
    run(QStringLiteral("size %1 %2").arg(layout.width()).arg(layout.height()));
    run(QStringLiteral("move %1 %2").arg(place.x()).arg(place.y()));
    run(QStringLiteral("click"));
}

void Seat::press(const QString& combo)
{
    run(QStringLiteral("key ") + combo);
}

QString Seat::activationToken()
{
    const QString answer = run(QStringLiteral("token"));
    // A bare "token", trimmed of its empty value, fails the prefix and gives an empty string.
    return answer.startsWith(QLatin1String("token ")) ? answer.mid(6) : QString();
}

QString Seat::run(const QString& command)
{
    m_helper.write(command.toUtf8() + '\n');
    return line(m_helper);
}
