/*
 * Redirects Qt's process-wide message handler into a list for as long as a CapturedLog lives, and
 * checks such a log against patterns and secrets. The list, its mutex and the earlier handler are
 * file-level state because a Qt handler is a plain function, hence one capture at a time.
 */
#include "tests/support/CapturedLog.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QRegularExpression>
#include <algorithm>
#include <utility>

namespace {

QMutex guard;
QStringList* captured = nullptr;
QtMessageHandler previous = nullptr;

void capture(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    {
        // The lock ends with this block, before the earlier handler runs, so a slow handler does
        // not hold up other threads' logging.
        const QMutexLocker locker(&guard);
        if (captured && context.category &&
            QByteArrayView(context.category).startsWith("velquarin.")) {
            captured->append(QString::fromLatin1(context.category) + QStringLiteral(": ") +
                             message);
            return;
        }
    }
    if (previous)
        previous(type, context, message);
}

} // namespace

CapturedLog::CapturedLog()
{
    {
        const QMutexLocker locker(&guard);
        Q_ASSERT(!captured);
        captured = new QStringList;
    }
    // Installed only after the list exists, so the first message already has a place to go.
    previous = qInstallMessageHandler(capture);
    QLoggingCategory::setFilterRules(QStringLiteral("velquarin.*=true"));
}

CapturedLog::~CapturedLog()
{
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);
    const QMutexLocker locker(&guard);
    // Emptied under the lock: a thread still inside the handler then finds null and passes its
    // message on.
    delete std::exchange(captured, nullptr);
}

QStringList CapturedLog::lines() const
{
    const QMutexLocker locker(&guard);
    // The copy is made while the lock is held, so later messages do not change it.
    return *captured;
}

QString CapturedLog::text() const
{
    return lines().join(QLatin1Char('\n'));
}

testing::AssertionResult logMatches(const CapturedLog& log, const QStringList& patterns,
                                    const QStringList& secrets)
{
    const QStringList lines = log.lines();
    const QString text = log.text();
    QStringList problems;
    for (const QString& pattern : patterns) {
        // Anchored, so a pattern has to cover a whole line; "a: b" does not match "a: bc".
        const QRegularExpression expression(QRegularExpression::anchoredPattern(pattern));
        if (std::none_of(lines.cbegin(), lines.cend(),
                         [&](const QString& line) { return expression.match(line).hasMatch(); }))
            problems.append(QStringLiteral("no line matches ") + pattern);
    }
    for (const QString& secret : secrets) {
        if (text.contains(secret))
            problems.append(QStringLiteral("the log holds ") + secret);
    }
    if (problems.isEmpty())
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << problems.join(QLatin1Char('\n')).toStdString() << "\nin the log:\n"
           << text.toStdString();
}
