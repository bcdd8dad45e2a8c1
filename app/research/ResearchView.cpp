/*
 * Keeps the latest research answer in m_data and turns it into the words, links and lists a page
 * shows. load() replaces the answer and emits changed(), which also follows the activity's busy,
 * problem and done signals, so a listener can redraw from one signal. The static helpers work on
 * the record handed to them and touch no state of the view. startReloading() puts a loop of load
 * and pause into m_loop, and stopReloading() cancels it.
 */
#include "app/research/ResearchView.h"

#include "app/kit/Composed.h"
#include "app/kit/Words.h"
#include "app/research/ResearchLinks.h"
#include "client/actions/ResearchAction.h"
#include "client/actions/ResearchRead.h"
#include "client/async/Cancelled.h"
#include "client/async/Clock.h"

#include <QPointer>
#include <chrono>

using namespace std::chrono_literals;

namespace {

constexpr std::chrono::milliseconds reloadPause = 10s;

// Needs both fields: a via of "server" counts for nothing while connected is unset.
bool viaServer(const Record& answer)
{
    return answer.flag(QStringLiteral("connected")) &&
           answer.text(QStringLiteral("via")) == QLatin1String("server");
}

} // namespace

ResearchView::ResearchView(ResearchRequest context, QObject* parent)
    : QObject(parent), m_context(std::move(context))
{
    connect(&m_activity, &ScreenActivity::busyChanged, this, &ResearchView::changed);
    connect(&m_activity, &ScreenActivity::problemChanged, this, &ResearchView::changed);
    connect(&m_activity, &ScreenActivity::doneChanged, this, &ResearchView::changed);
}

// The first matching case wins, so the order matters: not connected, the server's notebook, the
// answer's own message, then on or off. With connected set, via "server" and a message present,
// the server line is shown and the message is not.
QString ResearchView::notebookText(const Record& answer)
{
    if (!answer.flag(QStringLiteral("connected")))
        return QStringLiteral("Research runs on your own Vantry instance. Connect yours in "
                              "Settings \u2192 Research.");
    if (viaServer(answer))
        return QStringLiteral(
            "You have no Vantry of your own, so research runs from the server's.");
    const QString message = answer.text(QStringLiteral("message"));
    if (!message.isEmpty())
        return message;
    return answer.flag(QStringLiteral("enabled"))
               ? QStringLiteral("New tasks start here within its hours.")
               : QStringLiteral("Research is off. Saved runs stay available.");
}

bool ResearchView::offersConnect(const Record& answer)
{
    return !answer.flag(QStringLiteral("connected"));
}

std::optional<QUrl> ResearchView::notebookLink(const Record& answer)
{
    // A notebook reached through the server gets no link, even if the answer carries a url.
    if (!answer.flag(QStringLiteral("connected")) || viaServer(answer))
        return std::nullopt;
    return ResearchLinks::handoffs(answer.text(QStringLiteral("url")));
}

// The error goes in front of a fixed sentence, so it brings its own full stop: "Timed out."
// becomes "Timed out. Saved runs are shown below."
QString ResearchView::readError(const Record& answer)
{
    const QString error = answer.text(QStringLiteral("error"));
    return error.isEmpty() ? QString()
                           : composed(QStringLiteral("%1 Saved runs are shown below."), {error});
}

QList<Record> ResearchView::queued(const Record& answer)
{
    QList<Record> waiting;
    for (const Record& task : answer.records(QStringLiteral("tasks")))
        if (task.text(QStringLiteral("status")) == QLatin1String("queued"))
            waiting.append(task);
    return waiting;
}

QString ResearchView::emptyRuns(const Record& answer)
{
    return answer.flag(QStringLiteral("connected"))
               ? QStringLiteral(
                     "No research runs yet. Create a research task in your Vantry; it starts here.")
               : QStringLiteral("No research runs yet.");
}

QString ResearchView::runLine(const Record& run)
{
    return ResearchAction::state(run) + QStringLiteral(" \u00b7 started ") +
           Words::date(run.text(QStringLiteral("startedAt")));
}

QCoro::Task<void> ResearchView::load()
{
    const Change request = ResearchRead::list();
    // The answer is stored before changed() goes out, because listeners read data() while handling
    // the signal.
    const auto take = [this](const Record& answer) {
        m_data = answer;
        Q_EMIT changed();
    };
    co_await m_loads.run(this, m_activity, ScreenActivity::Keep::nothing, request, m_context.api,
                         take);
}

void ResearchView::reload()
{
    // Runs beside the loop and leaves its pause as it is, so this load can overlap one of the
    // loop's.
    runDetached(load(), QStringLiteral("loading research"));
}

void ResearchView::startReloading()
{
    m_loop.start([this](Cancellation cancellation) { return reloadLoop(cancellation); });
}

void ResearchView::stopReloading()
{
    m_loop.cancel();
}

QCoro::Task<void> ResearchView::reloadLoop(Cancellation cancellation)
{
    // The slot lives in this view and cancels the loop as the view goes.
    Clock& clock = m_context.clock;
    while (!cancellation.isCancelled()) {
        co_await load();
        // load() is not given the cancellation, so the loop may have been cancelled while it was
        // waiting for the answer.
        if (cancellation.isCancelled())
            co_return;
        try {
            // The pause begins once the load has ended: a load of 2 seconds puts 12 seconds
            // between two starts.
            co_await clock.sleep(reloadPause, cancellation);
        } catch (const Cancelled&) {
            // A cancelled pause is the normal end of the loop, so it is not passed on as an error.
            co_return;
        }
    }
}
