/*
 * Keeps the choices for starting a session in one folder and sends them as one request. The
 * setters store a choice, renew the request key and emit changed(). start() takes a snapshot
 * through input(), waits for the server, lets confirmed() check the answer, then ends in succeed()
 * or fail(). The sending flag covers the wait and turns away a second start.
 */
#include "app/computers/StartVodaView.h"

#include "app/kit/ErrorText.h"
#include "app/workspace/Alerts.h"
#include "app/workspace/ChatList.h"
#include "app/workspace/Drafts.h"
#include "client/api/VudiAPI.h"
#include "client/api/VudiError.h"
#include "client/async/TaskSlot.h"

#include <QPointer>

namespace {

QString defaultRururKey()
{
    return QStringLiteral("defaultRurur");
}

} // namespace

StartVodaView::StartVodaView(ComputersRequest request, Record folder, QObject* parent)
    : QObject(parent), m_request(std::move(request)), m_folder(std::move(folder))
{}

bool StartVodaView::offersWorktree() const
{
    return !m_folder.text(QStringLiteral("gitRoot")).isEmpty();
}

QList<std::pair<QString, QString>> StartVodaView::models() const
{
    QList<std::pair<QString, QString>> choices{{QStringLiteral("Default"), QString()}};
    for (const Record& model : m_request.chatList.vodaModels()) {
        const QString id = model.text(QStringLiteral("id"));
        // The id stands in for a missing label, so such a model still gets a readable row.
        choices.append({model.text(QStringLiteral("label"), id), id});
    }
    return choices;
}

bool StartVodaView::offersRurur() const
{
    // Tests that the key is present, not its value: a default of false still offers the choice.
    return m_request.account().fields().contains(defaultRururKey());
}

bool StartVodaView::rururShown() const
{
    // A choice of false counts as made and wins over an account default of true.
    return m_rurur ? *m_rurur : m_request.account().flag(defaultRururKey());
}

void StartVodaView::setModel(const QString& model)
{
    // Setting the same value again must keep the key, or a retry after a failure would become a
    // different request.
    if (model == m_model)
        return;
    m_model = model;
    renewKey();
}

void StartVodaView::setObjective(const QString& objective)
{
    if (objective == m_objective)
        return;
    m_objective = objective;
    renewKey();
}

void StartVodaView::setWorktree(bool worktree)
{
    if (worktree == m_worktree)
        return;
    m_worktree = worktree;
    renewKey();
}

void StartVodaView::setRurur(bool rurur)
{
    // Stored without a comparison, because an unset choice and an explicit one differ in input()
    // even when the box looks the same.
    m_rurur = rurur;
    renewKey();
}

void StartVodaView::renewKey()
{
    m_key = QUuid::createUuid();
    Q_EMIT changed();
}

void StartVodaView::setSending(bool sending)
{
    m_sending = sending;
    Q_EMIT changed();
}

VodaSessionRequest::Start StartVodaView::input() const
{
    // The members are filled by position, so this order must match the declaration of Start.
    return VodaSessionRequest::Start{
        m_key.toString(QUuid::WithoutBraces).toUpper(),
        m_folder.text(QStringLiteral("deviceId")),
        m_folder.text(QStringLiteral("id")),
        m_worktree,
        m_request.controller.fields(),
        m_model,
        m_rurur,
        m_objective,
    };
}

Record StartVodaView::confirmed(const Record& answer, const QString& device) const
{
    const Record chat = answer.object(QStringLiteral("chat"));
    const Record execution = chat.object(QStringLiteral("execution"));
    // An answer that arrives without an error still has to name this device and folder. The
    // exception is caught in start() and shown like a failed send.
    if (execution.text(QStringLiteral("kind")) != QStringLiteral("device") ||
        chat.text(QStringLiteral("id")).isEmpty() ||
        execution.text(QStringLiteral("deviceId")) != device ||
        execution.text(QStringLiteral("workspaceId")) != m_folder.text(QStringLiteral("id")))
        throw VudiError(QStringLiteral("The computer did not confirm this folder."));
    return chat;
}

QCoro::Task<void> StartVodaView::start()
{
    if (m_sending)
        co_return;
    const VodaSessionRequest::Start sent = input();
    const Change request = VodaSessionRequest::start(sent);
    setSending(true);
    // The coroutine's own share keeps the client alive during the wait, even if this view is
    // destroyed.
    const std::shared_ptr<VudiAPI> api = m_request.api;
    QPointer<StartVodaView> self(this);
    Alerts* alerts = &m_request.alerts;
    std::exception_ptr failure;
    Record answer;
    try {
        answer = co_await request.send(*api);
    } catch (...) {
        failure = std::current_exception();
    }
    // After the wait the view may be gone, so no member may be touched before this test. A 401 is
    // still reported, through the pointer taken earlier.
    if (!self) {
        if (failure && Alerts::statusOf(failure) == 401)
            alerts->report(failure);
        co_return;
    }
    Record chat;
    if (!failure) {
        try {
            chat = confirmed(answer, sent.deviceId);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // Cleared before either outcome, as the page cannot be left while busy and done() may want to
    // leave it.
    setSending(false);
    if (failure)
        fail(failure);
    else
        succeed(answer, chat);
}

void StartVodaView::startDetached()
{
    runDetached(start(), QStringLiteral("starting a Voda session"));
}

void StartVodaView::succeed(const Record& answer, const Record& chat)
{
    const QString undelivered =
        answer.object(QStringLiteral("promptError")).text(QStringLiteral("message"));
    // The session exists but its first task was not delivered, so the text is kept as the new
    // chat's draft.
    if (!undelivered.isEmpty()) {
        const QString task = m_objective;
        m_request.drafts.edit(chat, [&task](PromptDraft& draft) { draft.text = task; });
        m_request.alerts.showError(undelivered);
    }
    // The copy keeps the callback alive should running it destroy this view and m_request with it.
    const auto done = m_request.done;
    done(chat);
}

void StartVodaView::fail(const std::exception_ptr& error)
{
    m_failure = errorText(error);
    Q_EMIT changed();
    if (Alerts::statusOf(error) == 401)
        m_request.alerts.report(error);
}
