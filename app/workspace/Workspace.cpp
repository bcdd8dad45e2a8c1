#include "app/workspace/Workspace.h"

#include "app/workspace/Assign.h"
#include "client/api/VudiAPI.h"
#include "client/stores/Preferences.h"

Workspace::Workspace(std::shared_ptr<VudiAPI> api, Record account, Controller controller,
                     Preferences& preferences, Clock& clock, QObject* parent)
    : QObject(parent), m_api(std::move(api)), m_account(std::move(account)),
      m_controller(std::move(controller)), m_preferences(preferences), m_clock(clock),
      m_onExpiry([] {}), m_signedIn([] { return true; }),
      m_alerts(std::make_unique<Alerts>(
          preferences, [this] { return alertKey(); }, [this] { m_onExpiry(); })),
      m_drafts(std::make_unique<Drafts>(
          *m_api, [this] { return m_account.text(QStringLiteral("id")); }, m_controller.id, clock,
          *m_alerts, [this](const QString& chat) { return m_sending.contains(chat); })),
      m_chatList(std::make_unique<ChatList>(*m_api, m_controller, clock, *m_alerts, listHooks())),
      m_generation(QUuid::createUuid()), m_historyTask(QStringLiteral("The history load"))
{
    m_resend = [this] {
        return resend();
    };
    m_resumeVoda = [this](std::optional<QString> chat) {
        resumeVoda(std::move(chat));
    };
}

Workspace::~Workspace()
{
    // Work still running resumes while the fields are intact and finds itself cancelled.
    m_historyTask.cancel();
    for (const Cancellation& retry : std::as_const(m_retries))
        retry.cancel();
}

ChatList::Hooks Workspace::listHooks()
{
    ChatList::Hooks hooks;
    // The open chat and drafted chats stay until the server says they are gone.
    hooks.kept = [this](const QString& chat) {
        return m_selected == chat || m_drafts->entries().contains(chat);
    };
    hooks.gone = [this](const QString& chat) {
        remove(chat);
    };
    hooks.loaded = [this] {
        if (m_resumeVoda)
            m_resumeVoda(std::nullopt);
    };
    return hooks;
}

void Workspace::setAccount(Record account)
{
    m_account = std::move(account);
    Q_EMIT accountChanged();
}

void Workspace::setOnExpiry(std::function<void()> onExpiry)
{
    m_onExpiry = onExpiry ? std::move(onExpiry) : [] {
    };
}

void Workspace::setSignedIn(std::function<bool()> signedIn)
{
    m_signedIn = signedIn ? std::move(signedIn) : [] {
        return true;
    };
}

bool Workspace::signedIn() const
{
    return m_signedIn();
}

QString Workspace::alertKey() const
{
    return QStringLiteral("alerts.") + m_api->origin().text() + QLatin1Char('.') +
           m_account.text(QStringLiteral("id"));
}

void Workspace::setSelected(std::optional<QString> selected)
{
    if (!assign(m_selected, std::move(selected)))
        return;
    // The old chat's transcript, status and load go before anyone hears of the new chat: a
    // listener starts the new chat's load at once.
    m_timeline = Transcript();
    const bool statusCleared = assign(m_status, QString());
    m_historyTask.cancel();
    Q_EMIT timelineChanged();
    if (statusCleared)
        Q_EMIT statusChanged();
    Q_EMIT selectedChanged();
}

void Workspace::setWatchedDevice(std::optional<QString> watchedDevice)
{
    if (assign(m_watchedDevice, std::move(watchedDevice)))
        Q_EMIT watchedDeviceChanged();
}

void Workspace::setConnected(bool connected)
{
    if (assign(m_connected, connected))
        Q_EMIT connectedChanged();
}

void Workspace::setLink(Link link)
{
    if (assign(m_link, std::move(link)))
        Q_EMIT linkChanged();
}

void Workspace::setOutbox(Outbox outbox)
{
    m_outbox = std::move(outbox);
    Q_EMIT outboxChanged();
}

void Workspace::setStatus(QString status)
{
    if (assign(m_status, std::move(status)))
        Q_EMIT statusChanged();
}

void Workspace::setTimeline(Transcript timeline)
{
    m_timeline = std::move(timeline);
    Q_EMIT timelineChanged();
}

void Workspace::changeTimeline(const std::function<void(Transcript&)>& change)
{
    change(m_timeline);
    Q_EMIT timelineChanged();
}

void Workspace::setHistoryLoading(bool historyLoading)
{
    if (assign(m_historyLoading, historyLoading))
        Q_EMIT historyLoadingChanged();
}

void Workspace::setScrollEvent(qint64 scrollEvent)
{
    if (assign(m_scrollEvent, scrollEvent))
        Q_EMIT scrollEventChanged();
}

void Workspace::setGeneration(QUuid generation)
{
    if (assign(m_generation, generation))
        Q_EMIT generationChanged();
}

void Workspace::setFrameCount(qint64 frameCount)
{
    if (assign(m_frameCount, frameCount))
        Q_EMIT frameCountChanged();
}

void Workspace::setSending(QSet<QString> sending)
{
    if (assign(m_sending, std::move(sending)))
        Q_EMIT sendingChanged();
}

void Workspace::setBusy(bool busy)
{
    if (assign(m_busy, busy))
        Q_EMIT busyChanged();
}

void Workspace::setWaiting(QMap<QString, QString> waiting)
{
    if (assign(m_waiting, std::move(waiting)))
        Q_EMIT waitingChanged();
}

void Workspace::setTransfersOpen(std::optional<QString> transfersOpen)
{
    if (assign(m_transfersOpen, std::move(transfersOpen)))
        Q_EMIT transfersOpenChanged();
}

void Workspace::setToolsOpen(std::optional<QString> toolsOpen)
{
    if (assign(m_toolsOpen, std::move(toolsOpen)))
        Q_EMIT toolsOpenChanged();
}
