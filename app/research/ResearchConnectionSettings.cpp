/*
 * Runs the notebook connection screen's logic: it reads the connection, sends changes to it and
 * holds what is typed into the forms. The server's last answer in m_state decides what is shown,
 * and writes do not alter it directly; they send a request and then load the connection again.
 * connectNotebook has its own path because it must empty the key, while the other writes share
 * send. One ScreenActivity carries the busy state, the done line and the problem for reads and
 * writes alike, so its lines need saving across the reload. Every visible change ends in the
 * changed signal.
 */
#include "app/research/ResearchConnectionSettings.h"

#include "app/kit/Composed.h"
#include "app/research/ResearchLinks.h"
#include "client/actions/ResearchRead.h"
#include "client/api/VudiAPI.h"
#include "client/async/TaskSlot.h"

#include <QPointer>

namespace {

QString connectedLine()
{
    return QStringLiteral("Vantry connected");
}

QString testedLine(const Record& answer)
{
    return QStringLiteral("Connected as ") +
           answer.text(QStringLiteral("key"), QStringLiteral("your key"));
}

} // namespace

ResearchConnectionSettings::ResearchConnectionSettings(std::shared_ptr<VudiAPI> api,
                                                       QObject* parent)
    : QObject(parent), m_api(std::move(api))
{
    // Three signals are folded into one, so a listener has a single place from which to redraw.
    connect(&m_activity, &ScreenActivity::busyChanged, this, &ResearchConnectionSettings::changed);
    connect(&m_activity, &ScreenActivity::problemChanged, this,
            &ResearchConnectionSettings::changed);
    connect(&m_activity, &ScreenActivity::doneChanged, this, &ResearchConnectionSettings::changed);
}

Record ResearchConnectionSettings::connection() const
{
    // Before the first answer this gives an empty record, so callers can read texts and flags from
    // it without testing m_state.
    return m_state ? m_state->object(QStringLiteral("connection")) : Record();
}

bool ResearchConnectionSettings::showsConnected() const
{
    return m_state && !connection().isEmpty() && !m_replacing;
}

void ResearchConnectionSettings::setUrl(const QString& url)
{
    m_url = url;
    Q_EMIT changed();
}

void ResearchConnectionSettings::setKey(const QString& key)
{
    m_key = key;
    Q_EMIT changed();
}

void ResearchConnectionSettings::setSlug(const QString& slug)
{
    m_slug = slug;
    Q_EMIT changed();
}

void ResearchConnectionSettings::setProject(const QString& project)
{
    m_project = project;
    Q_EMIT changed();
}

QString ResearchConnectionSettings::intro() const
{
    // The introduction addresses someone without a connection, so it is left out while an existing
    // one is being replaced.
    if (m_replacing)
        return QString();
    QString text = QStringLiteral("Research runs on your own Vantry instance.");
    if (m_state && m_state->flag(QStringLiteral("server")))
        text += QStringLiteral(" Until you connect yours, research uses the server's Vantry.");
    return text;
}

QString ResearchConnectionSettings::formHeader() const
{
    return m_replacing ? QStringLiteral("Change Vantry or key")
                       : QStringLiteral("Connect your Vantry");
}

QString ResearchConnectionSettings::connectLabel() const
{
    return m_replacing ? QStringLiteral("Save") : QStringLiteral("Connect");
}

bool ResearchConnectionSettings::canConnect() const
{
    return !m_url.isEmpty() && !m_key.isEmpty();
}

bool ResearchConnectionSettings::canLink() const
{
    return !m_slug.isEmpty() && !m_project.isEmpty();
}

QString ResearchConnectionSettings::status(const Record& connection)
{
    // The order matters: a message from the server wins over everything, then the off state, and
    // the key name comes last. With no message, enabled set and keyName "laptop" the result is
    // "Connected · laptop"; with enabled unset the key name is not looked at.
    const QString message = connection.text(QStringLiteral("message"));
    if (!message.isEmpty())
        return message;
    if (!connection.flag(QStringLiteral("enabled")))
        return QStringLiteral("Research is off");
    const QString key = connection.text(QStringLiteral("keyName"));
    return key.isEmpty() ? QStringLiteral("Connected")
                         : composed(QStringLiteral("Connected \u00b7 %1"), {key});
}

std::optional<QUrl> ResearchConnectionSettings::notebookLink() const
{
    return ResearchLinks::handoffs(connection().text(QStringLiteral("url")));
}

void ResearchConnectionSettings::beginReplacing()
{
    // Just the address is filled in from the stored connection. canConnect asks for a key as well,
    // so changing the address alone still needs a key to be entered.
    m_url = connection().text(QStringLiteral("url"));
    m_replacing = true;
    Q_EMIT changed();
}

void ResearchConnectionSettings::cancelReplacing()
{
    m_replacing = false;
    // A half-typed key is dropped with the form. The address may stay in m_url, as beginReplacing
    // overwrites it next time.
    m_key.clear();
    Q_EMIT changed();
}

QCoro::Task<void> ResearchConnectionSettings::load()
{
    const Change request = ResearchRead::connection();
    const auto take = [this](const Record& answer) {
        m_state = answer;
        Q_EMIT changed();
    };
    co_await m_loads.run(this, m_activity, ScreenActivity::Keep::nothing, request, m_api, take);
}

QCoro::Task<void> ResearchConnectionSettings::reloadKeepingLines()
{
    const QPointer<ResearchConnectionSettings> self(this);
    // Both lines are copied before the load, which uses the same activity and would otherwise
    // replace what the write had to say.
    const std::optional<QString> done = m_activity.done();
    const std::optional<QString> problem = m_activity.problem();
    co_await load();
    if (!self)
        co_return;
    m_activity.setDone(done);
    // The problem is put back just when the write had one, so a failure of the reload itself is
    // not overwritten with nothing.
    if (problem)
        m_activity.setProblem(problem);
}

QCoro::Task<void> ResearchConnectionSettings::connectNotebook()
{
    if (m_activity.busy())
        co_return;
    const QPointer<ResearchConnectionSettings> self(this);
    // The action takes the address and key now, before the key is emptied below.
    const ResearchAction action = ResearchAction::connect(m_url, m_key);
    // The key leaves this screen with the request and is not kept for another try.
    m_key.clear();
    Q_EMIT changed();
    const std::shared_ptr<VudiAPI> api = m_api;
    // A coroutine lambda reads its captures from the closure object, not from its own frame.
    // Keeping it in a named local holds the captures in place across the wait, and capturing
    // copies instead of this lets the request finish after the screen has gone.
    const ScreenActivity::Work work = [action, api]() -> QCoro::Task<void> {
        const Record none;
        const Change request = action.change(none);
        co_await request.send(*api);
    };
    const std::optional<QString> success = connectedLine();
    const ScreenActivity::Outcome outcome =
        co_await m_activity.run(ScreenActivity::Keep::nothing, success, work);
    if (!self)
        co_return;
    // After a failure the form stays in its replacing state with the address still filled in, but
    // the key has to be typed again.
    if (!outcome.failure)
        m_replacing = false;
    Q_EMIT changed();
    co_await reloadKeepingLines();
}

QCoro::Task<void> ResearchConnectionSettings::test()
{
    const std::shared_ptr<VudiAPI> api = m_api;
    const QPointer<ResearchConnectionSettings> self(this);
    const ScreenActivity::Work work = [api, self]() -> QCoro::Task<void> {
        const Record none;
        const ResearchAction action = ResearchAction::test();
        const Change request = action.change(none);
        const Record answer = co_await request.send(*api);
        // The line depends on the answer, so the work sets it itself and run gets no success line.
        // The test changes nothing on the connection, which is why no reload follows.
        if (self)
            self->m_activity.setDone(testedLine(answer));
    };
    const std::optional<QString> noLine;
    co_await m_activity.run(ScreenActivity::Keep::nothing, noLine, work);
}

QCoro::Task<void> ResearchConnectionSettings::send(ResearchAction action, QString message,
                                                   bool linking)
{
    // A write asked for while another is running is dropped, not queued; the values typed in the
    // forms are left as they were.
    if (m_activity.busy())
        co_return;
    const QPointer<ResearchConnectionSettings> self(this);
    const std::shared_ptr<VudiAPI> api = m_api;
    const ScreenActivity::Work work = [action, api]() -> QCoro::Task<void> {
        const Record none;
        const Change request = action.change(none);
        co_await request.send(*api);
    };
    const std::optional<QString> success = message;
    const ScreenActivity::Outcome outcome =
        co_await m_activity.run(ScreenActivity::Keep::nothing, success, work);
    if (!self)
        co_return;
    // A failed link keeps the slug and the project, so the person can try again without filling in
    // the form anew.
    if (!outcome.failure && linking) {
        m_slug.clear();
        m_project.clear();
        Q_EMIT changed();
    }
    co_await reloadKeepingLines();
}

void ResearchConnectionSettings::reload()
{
    runDetached(load(), QStringLiteral("reading the research connection"));
}

void ResearchConnectionSettings::startConnect()
{
    runDetached(connectNotebook(), QStringLiteral("connecting Vantry"));
}

void ResearchConnectionSettings::startTest()
{
    runDetached(test(), QStringLiteral("testing the Vantry connection"));
}

void ResearchConnectionSettings::switchResearch(bool on)
{
    // m_state is not touched here; the flag changes when the reload inside send brings the
    // server's answer.
    runDetached(send(ResearchAction::enable(on),
                     on ? QStringLiteral("Research is on") : QStringLiteral("Research is off")),
                QStringLiteral("switching research"));
}

void ResearchConnectionSettings::saveOptions(const QJsonObject& options)
{
    runDetached(send(ResearchAction::options(options), QStringLiteral("Research options saved")),
                QStringLiteral("saving research options"));
}

void ResearchConnectionSettings::linkProject()
{
    // Slug and project are copied into the action at the click, so edits made during the request
    // do not change what is sent.
    runDetached(send(ResearchAction::link(m_slug, m_project), QStringLiteral("Linked"), true),
                QStringLiteral("linking a Vantry project"));
}

void ResearchConnectionSettings::unlink(const QString& slug)
{
    // Unlinking is the link action without a project. Passing true also empties the link form,
    // even if it held a different slug.
    runDetached(send(ResearchAction::link(slug, std::nullopt), QStringLiteral("Unlinked"), true),
                QStringLiteral("unlinking a Vantry project"));
}

void ResearchConnectionSettings::disconnectNotebook()
{
    runDetached(send(ResearchAction::disconnect(), QStringLiteral("Vantry disconnected")),
                QStringLiteral("disconnecting Vantry"));
}
