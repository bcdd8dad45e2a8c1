/*
 * Holds the state of one computer's settings page and carries out its actions. An action runs
 * through act(): it marks the page busy, sends the request, applies the answer and ends in
 * finish(), which emits changed(). The typed name and the pending question live here too, so a
 * view can redraw from this object alone.
 */
#include "app/computers/DeviceDetail.h"

#include "app/kit/Composed.h"
#include "app/kit/ErrorText.h"
#include "app/kit/Fetched.h"
#include "app/workspace/ChatList.h"
#include "client/api/VudiAPI.h"
#include "client/async/Cancellation.h"
#include "client/async/TaskSlot.h"

#include <QJsonArray>
#include <QPointer>
#include <QStringList>

namespace {

QString nameKey()
{
    return QStringLiteral("name");
}

// Counts the entries of the "stopped" array: two entries give "Stopped 2 sessions.", and a missing
// or non-array value counts as 0.
QString stoppedNotice(const Record& answer)
{
    const QJsonValue stopped = answer.fields().value(QStringLiteral("stopped"));
    const qsizetype count = stopped.isArray() ? stopped.toArray().size() : 0;
    return QStringLiteral("Stopped ") + QString::number(count) + QStringLiteral(" sessions.");
}

} // namespace

DeviceDetail::DeviceDetail(std::shared_ptr<VudiAPI> api, ChatList& list, Record initial,
                           std::function<void()> dismiss, QObject* parent)
    : QObject(parent), m_api(std::move(api)), m_list(list), m_initial(std::move(initial)),
      m_dismiss(std::move(dismiss))
{
    m_name = current().text(nameKey());
    connect(&list, &ChatList::changed, this, [this](ChatList::Changes changes) {
        if (changes & ChatList::Folders)
            Q_EMIT changed();
    });
}

QString DeviceDetail::title() const
{
    return current().text(nameKey(), QStringLiteral("Computer"));
}

QList<Record> DeviceDetail::folders() const
{
    const QString id = current().text(QStringLiteral("id"));
    QList<Record> registered;
    for (const Record& folder : m_list.folders())
        if (folder.text(QStringLiteral("deviceId")) == id)
            registered.append(folder);
    return registered;
}

QString DeviceDetail::grants(const Record& folder)
{
    QStringList on;
    if (folder.flag(QStringLiteral("appControl")))
        on.append(QStringLiteral("App control"));
    if (folder.flag(QStringLiteral("tavroDelegation")))
        on.append(QStringLiteral("Tavro"));
    return on.join(QStringLiteral(" \u00B7 "));
}

void DeviceDetail::setName(const QString& name)
{
    if (name == m_name)
        return;
    m_name = name;
    Q_EMIT changed();
}

bool DeviceDetail::canRename() const
{
    // An empty name is blank too, as all_of holds for no letters. The comparison below doesn't
    // trim: with "Desk" as the current name, "Desk " may be sent.
    const bool blank = std::all_of(m_name.begin(), m_name.end(), [](QChar letter) {
        return letter.isSpace() && letter != QLatin1Char('\n') && letter != QLatin1Char('\r');
    });
    return !blank && m_name != current().text(nameKey());
}

void DeviceDetail::ask(std::optional<DeviceAction> action)
{
    m_confirm = std::move(action);
    Q_EMIT changed();
}

QString DeviceDetail::confirmTitle() const
{
    // An empty m_confirm equals no action, so with no question pending this gives the stop
    // wording.
    const bool removing = m_confirm == DeviceAction::remove();
    return composed(removing ? QStringLiteral("Remove %1?") : QStringLiteral("Stop all on %1?"),
                    {current().text(nameKey())});
}

QString DeviceDetail::stopTitle() const
{
    return composed(QStringLiteral("Stop all on %1"), {current().text(nameKey())});
}

QString DeviceDetail::removeTitle() const
{
    return composed(QStringLiteral("Remove %1"), {current().text(nameKey())});
}

QCoro::Task<void> DeviceDetail::act(DeviceAction action)
{
    m_busy = true;
    Q_EMIT changed();
    Change request;
    try {
        // Building the request can throw; the error then goes to the problem line and nothing is
        // sent.
        request = action.change(current());
    } catch (...) {
        finish(errorText(std::current_exception()));
        co_return;
    }
    const std::shared_ptr<VudiAPI> api = m_api;
    // The page may be destroyed while the request runs, so no member is touched after a wait until
    // this pointer has been checked.
    QPointer<DeviceDetail> self(this);
    const Fetched fetched = co_await fetch(request, api);
    if (!self)
        co_return;
    if (fetched.failure) {
        finish(fetched.failure);
        co_return;
    }
    if (action == DeviceAction::remove()) {
        const Cancellation whole;
        // The page stays busy until the account's lists have been reloaded, and closes after that.
        co_await m_list.refresh(whole);
        if (!self)
            co_return;
        // The call may destroy this object and m_dismiss with it, so a local copy is run, as the
        // last step after finish().
        const std::function<void()> dismiss = m_dismiss;
        finish(std::nullopt);
        dismiss();
        co_return;
    }
    apply(action, fetched.answer);
    finish(std::nullopt);
}

void DeviceDetail::startAct(DeviceAction action)
{
    runDetached(act(std::move(action)), QStringLiteral("changing a computer"));
}

void DeviceDetail::apply(const DeviceAction& action, const Record& answer)
{
    if (action == DeviceAction::stopAll()) {
        m_notice = stoppedNotice(answer);
        return;
    }
    // An answer without a device id leaves the record and the typed name alone. Otherwise both
    // take the answer's name, which makes canRename() false again.
    const Record renamed = answer.object(QStringLiteral("device"));
    if (!renamed.text(QStringLiteral("id")).isEmpty()) {
        m_device = renamed;
        m_name = renamed.text(nameKey());
    }
}

void DeviceDetail::finish(std::optional<QString> problem)
{
    // Passing nullopt clears an earlier problem. The one signal also announces what apply()
    // changed.
    m_problem = std::move(problem);
    m_busy = false;
    Q_EMIT changed();
}
