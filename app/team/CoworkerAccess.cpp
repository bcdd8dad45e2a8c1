/*
 * Reads one coworker's access rules from the server, picks the lines to show and writes a changed
 * rule back. A picked choice goes to choose, which either writes it or holds it in m_asking until
 * the person confirms, after which the same write runs with confirmed set. A write sends the
 * change and then loads the rules again, whether or not the change succeeded. Listeners follow all
 * of this through the changed signal.
 */
#include "app/team/CoworkerAccess.h"

#include "app/kit/Composed.h"
#include "app/kit/ErrorText.h"
#include "app/team/TeamWords.h"
#include "client/actions/AccessAction.h"
#include "client/actions/TeamRead.h"
#include "client/api/VudiAPI.h"
#include "client/async/TaskSlot.h"

#include <QHash>
#include <QJsonValue>
#include <QPointer>

// Busy and problem changes are passed on as changed, so a listener needs one connection to follow
// the rules and the activity.
CoworkerAccess::CoworkerAccess(TeamRequest request, QString id, QObject* parent)
    : QObject(parent), m_request(std::move(request)), m_id(std::move(id)),
      m_activity(new ScreenActivity(this))
{
    connect(m_activity, &ScreenActivity::busyChanged, this, &CoworkerAccess::changed);
    connect(m_activity, &ScreenActivity::problemChanged, this, &CoworkerAccess::changed);
}

// With nothing waiting it emits nothing, so closing twice costs no extra redraw.
void CoworkerAccess::closeAsking()
{
    if (!m_asking)
        return;
    m_asking.reset();
    Q_EMIT changed();
}

QString CoworkerAccess::name() const
{
    return m_access.object(QStringLiteral("coworker"))
        .text(QStringLiteral("name"), QStringLiteral("Coworker"));
}

// This is also the list of known permissions: lines drops those not in it, and title looks up a
// fixed title only for those that are.
QStringList CoworkerAccess::order()
{
    static const QStringList permissions{
        QStringLiteral("chat_post"),      QStringLiteral("room_post"),
        QStringLiteral("personal_share"), QStringLiteral("unprompted_post"),
        QStringLiteral("other_project"),  QStringLiteral("web_content"),
        QStringLiteral("voda_work"),      QStringLiteral("unprompted_voda"),
        QStringLiteral("write_files"),    QStringLiteral("save_files"),
        QStringLiteral("decide"),
    };
    return permissions;
}

QString CoworkerAccess::title(const QString& permission)
{
    if (order().contains(permission))
        return AccessAction::titles().value(permission);
    return TeamWords::capitalised(permission);
}

// Follows the fixed order, not the server's: web_content before chat_post in the answer comes out
// as chat_post, web_content. A permission without a line is skipped, and of two lines for the same
// permission the first counts.
QList<Record> CoworkerAccess::lines() const
{
    const QList<Record> listed = m_access.records(QStringLiteral("lines"));
    QList<Record> shown;
    for (const QString& permission : order()) {
        for (const Record& line : listed) {
            if (line.text(QStringLiteral("permission")) == permission) {
                shown.append(line);
                break;
            }
        }
    }
    return shown;
}

// Tries the line's own label first, then the label of the offered choice that matches the setting,
// and last the setting itself, capitalised.
QString CoworkerAccess::menuLabel(const Record& line)
{
    const QString label = line.text(QStringLiteral("label"));
    if (!label.isEmpty())
        return label;
    const QString setting = line.text(QStringLiteral("setting"));
    // A choice with a time limit is passed over: its until must be missing or "forever", so it
    // cannot lend its label to a lasting rule of the same policy.
    for (const AccessChoice::Labelled& offered : AccessChoice::coworker(line))
        if (offered.choice.policy == setting &&
            (!offered.choice.until || *offered.choice.until == QStringLiteral("forever")))
            return offered.label;
    return TeamWords::capitalised(setting);
}

QString CoworkerAccess::askingWords() const
{
    if (!m_asking)
        return {};
    const QString permission = m_asking->line.text(QStringLiteral("permission"));
    const QString doing =
        order().contains(permission) ? title(permission).toLower() : QStringLiteral("do this");
    return composed(
        QStringLiteral("%1 can %2 without asking you first. You can change it here at any time."),
        {name(), doing});
}

QCoro::Task<void> CoworkerAccess::load()
{
    // Only the newest load may change the state. If a second one starts while the first waits,
    // m_loads is 2 and the first, which holds 1, returns without a trace.
    const quint64 number = ++m_loads;
    // This object may be gone when the answer arrives, so members are touched only after self is
    // tested. The shared pointer keeps the API object alive during the wait.
    const QPointer<CoworkerAccess> self(this);
    const std::shared_ptr<VudiAPI> api = m_request.api;
    const QString id = m_id;
    Record answer;
    try {
        const Change read = TeamRead::accessRules(id);
        answer = co_await read.send(*api);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (self && number == m_loads)
            m_activity->setProblem(errorText(failure));
        co_return;
    }
    if (!self || number != m_loads)
        co_return;
    m_access = answer;
    m_activity->setProblem(std::nullopt);
    Q_EMIT changed();
}

void CoworkerAccess::reload()
{
    runDetached(load(), QStringLiteral("loading access rules"));
}

void CoworkerAccess::choose(const Record& line, const AccessChoice& choice)
{
    // Only "allow" on a line that carries a confirm text has to wait; other choices are written at
    // once.
    if (choice.policy == QStringLiteral("allow") &&
        !line.text(QStringLiteral("confirm")).isEmpty()) {
        m_asking = Asking{line, choice};
        Q_EMIT changed();
        return;
    }
    startWrite(line, choice, false);
}

QCoro::Task<void> CoworkerAccess::send(Record line, AccessChoice choice, bool confirmed)
{
    const QPointer<CoworkerAccess> self(this);
    const std::shared_ptr<VudiAPI> api = m_request.api;
    const QString id = m_id;
    std::exception_ptr failure;
    try {
        const Change request = choice.change(line, id, confirmed);
        co_await request.send(*api);
    } catch (...) {
        // The failure is kept for later because co_await is not permitted inside a catch block.
        failure = std::current_exception();
    }
    // The rows show the server's rules before any refusal is read out.
    if (self)
        co_await load();
    // Rethrown only after the reload: a successful load clears the problem, so an error reported
    // earlier would vanish.
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> CoworkerAccess::write(Record line, AccessChoice choice, bool confirmed)
{
    const ScreenActivity::Work work = [this, line, choice, confirmed] {
        return send(line, choice, confirmed);
    };
    const std::optional<QString> success;
    co_await m_activity->run(ScreenActivity::Keep::lines, success, work);
}

void CoworkerAccess::startWrite(const Record& line, const AccessChoice& choice, bool confirmed)
{
    runDetached(write(line, choice, confirmed), QStringLiteral("writing an access rule"));
}
