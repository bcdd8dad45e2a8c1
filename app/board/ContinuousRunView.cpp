/*
 * Holds one continuous run with its steps and carries out commands on it. Stop and delete first
 * wait for a confirmation, while other commands are sent at once. After a successful command the
 * caller's list is reloaded, then the run itself, except that a delete ends with dismiss(). A
 * command refused as forbidden leads to a load, and only when that load is refused too does the
 * view drop its data and give up the administrator access.
 */
#include "app/board/ContinuousRunView.h"

#include "app/admin/AdminAccount.h"
#include "app/board/BoardKey.h"
#include "app/board/Forbidden.h"
#include "client/actions/ActionKit.h"
#include "client/actions/ContinuousAction.h"
#include "client/api/Change.h"
#include "client/api/VudiAPI.h"
#include "client/async/TaskSlot.h"
#include "client/text/TextRules.h"

#include <QJsonObject>
#include <QPointer>
#include <algorithm>

namespace {

QString lostAccess()
{
    return QStringLiteral("You no longer have access to this run.");
}

} // namespace

ContinuousRunView::ContinuousRunView(BoardRequest request, Record run, Changed changed,
                                     QObject* parent)
    : QObject(parent), m_request(std::move(request)), m_run(std::move(run)),
      m_changed(std::move(changed))
{
    connect(&m_activity, &ScreenActivity::busyChanged, this, &ContinuousRunView::changed);
    connect(&m_activity, &ScreenActivity::problemChanged, this, &ContinuousRunView::changed);
    // Only a set problem is passed on, so a load that clears its own leaves the message of a
    // failed command in place.
    connect(&m_loading, &ScreenActivity::problemChanged, this, [this] {
        if (m_loading.problem())
            m_activity.setProblem(m_loading.problem());
    });
}

QStringList ContinuousRunView::commands() const
{
    return ContinuousAction::controls(m_run);
}

QString ContinuousRunView::label(const QString& command)
{
    static const QList<std::pair<QString, QString>> labels{
        {key("start"), key("Start")}, {key("pause"), key("Pause")}, {key("resume"), key("Resume")},
        {key("retry"), key("Retry")}, {key("stop"), key("Stop")},   {key("delete"), key("Delete")}};
    for (const auto& [word, shown] : labels)
        if (word == command)
            return shown;
    // A command missing from the table still gets a readable label made from its own word.
    return TextRules::capitalizedWords(command);
}

QList<Record> ContinuousRunView::steps() const
{
    // Reverses a copy; m_detail keeps the order of the answer.
    QList<Record> newestFirst = m_detail.records(key("steps"));
    std::reverse(newestFirst.begin(), newestFirst.end());
    return newestFirst;
}

QString ContinuousRunView::stepLine(const Record& step)
{
    return key("Step ") + QString::number(step.number(key("number")).value_or(0)) +
           QStringLiteral(" · ") + TextRules::capitalizedWords(step.text(key("state")));
}

QString ContinuousRunView::confirmTitle() const
{
    // Everything but "delete" gets the stop wording, also when no command is waiting.
    return m_confirm == key("delete") ? key("Delete this run?") : key("Stop this run?");
}

QString ContinuousRunView::confirmAction() const
{
    return m_confirm == key("delete") ? key("Delete run") : key("Stop run");
}

void ContinuousRunView::tap(const QString& command)
{
    if (command == key("stop") || command == key("delete")) {
        m_confirm = command;
        Q_EMIT changed();
        return;
    }
    act(command);
}

void ContinuousRunView::confirmed()
{
    if (!m_confirm)
        return;
    // Copied out before the reset, which destroys the stored string. With the slot emptied first,
    // a second confirmation finds nothing to send.
    const QString command = *m_confirm;
    m_confirm.reset();
    act(command);
}

void ContinuousRunView::cancelConfirm()
{
    m_confirm.reset();
    Q_EMIT changed();
}

void ContinuousRunView::reload()
{
    runDetached(load(), QStringLiteral("continuous run load"));
}

QCoro::Task<void> ContinuousRunView::load()
{
    const QPointer<ContinuousRunView> self(this);
    const QString run = m_run.text(key("id"));
    const std::function<Change()> request = [run] {
        return Change::get(key("/api/continuous/") +
                           ActionKit::uuidSegment(run, key("Refresh this run and try again.")));
    };
    const std::shared_ptr<VudiAPI> api = m_request.api;
    const std::shared_ptr<AdminAccount> admin = m_request.admin;
    // Carries a forbidden failure from the callback to the code after the wait. Other failures are
    // not kept here and do not cost the page its data.
    const auto lost = std::make_shared<std::exception_ptr>();
    const std::function<void(const Record&)> take = [this](const Record& answer) {
        m_detail = answer;
        const Record fresh = answer.object(key("run"));
        // An answer without a usable run leaves the known one in place, since its id is needed for
        // the next load.
        if (!fresh.id().isEmpty())
            m_run = fresh;
        Q_EMIT changed();
    };
    const std::function<void(std::exception_ptr)> failed = [lost](std::exception_ptr failure) {
        if (forbidden(failure))
            *lost = failure;
    };
    co_await m_load.run(this, m_loading, ScreenActivity::Keep::nothing, request, api, take, failed);
    if (!self || !*lost)
        co_return;
    loseAccess(admin, *lost);
}

void ContinuousRunView::loseAccess(const std::shared_ptr<AdminAccount>& admin,
                                   const std::exception_ptr& failure)
{
    m_detail = Record();
    // Only the id is kept: nothing else of the run stays on show, yet reload() can still ask for
    // it.
    m_run = Record(QJsonObject{{key("id"), m_run.text(key("id"))}});
    m_activity.setProblem(lostAccess());
    Q_EMIT changed();
    Q_EMIT dismiss();
    // Last: the administrator gates may close this page as the flag goes.
    if (admin)
        admin->revokeOn(failure);
}

Change ContinuousRunView::change(const QString& command) const
{
    const ContinuousAction action =
        command == key("delete") ? ContinuousAction::remove() : ContinuousAction::control(command);
    return action.change(m_request.project, m_run);
}

void ContinuousRunView::act(const QString& command)
{
    m_activity.run([this, command] { return send(command); });
}

QCoro::Task<void> ContinuousRunView::send(QString command)
{
    const QPointer<ContinuousRunView> self(this);
    // Copied before the first wait, so the list can be reloaded even if this view is destroyed
    // while the command is under way.
    const Changed listReload = m_changed;
    const bool removing = command == key("delete");
    // The failure is stored because C++ does not allow co_await inside a catch block, and the load
    // below has to be awaited.
    std::exception_ptr failure;
    Record answer;
    try {
        const Change request = change(command);
        const std::shared_ptr<VudiAPI> api = m_request.api;
        answer = co_await request.send(*api);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The load finds out whether the run itself is now refused or just this command. The
        // original failure is rethrown afterwards in both cases.
        if (forbidden(failure) && self)
            co_await load();
        std::rethrow_exception(failure);
    }
    // Comes before the check of self on purpose: the list must show the command's effect even when
    // this page has been closed.
    if (listReload)
        co_await listReload();
    if (!self)
        co_return;
    // A deleted run cannot be loaded again, so the page closes instead.
    if (removing) {
        Q_EMIT dismiss();
        co_return;
    }
    // The run in the answer is shown right away, and the load after it brings the steps up to
    // date.
    const Record fresh = answer.object(key("run"));
    if (!fresh.id().isEmpty())
        m_run = fresh;
    Q_EMIT changed();
    co_await load();
}
