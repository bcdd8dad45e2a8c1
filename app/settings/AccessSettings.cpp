/*
 * Holds the account's access overview and the one choice that may be waiting for confirmation, and
 * sends changes to the server. The getters read m_overview afresh on each call and fall back to
 * defaults before the first answer. A change passes through start(), write() and send(), and
 * write() then loads the overview again, so the page shows what the server holds and not what was
 * clicked. A choice that needs confirmation stops in m_pending first, until allow() sends it or
 * cancel() drops it. changed() announces new data or activity, confirmingChanged() a change of
 * m_pending.
 */
#include "app/settings/AccessSettings.h"

#include "app/kit/Composed.h"
#include "client/api/VudiAPI.h"
#include "client/api/VudiError.h"
#include "client/async/TaskSlot.h"

#include <QPointer>

namespace {

// An empty record stands in until a load has succeeded, so the getters need no check of their own.
// The record is returned by value, so don't keep a reference into it beyond the statement.
Record overviewOr(const std::optional<Record>& overview)
{
    return overview.value_or(Record());
}

QString saved()
{
    return QStringLiteral("Saved");
}

} // namespace

AccessSettings::AccessSettings(SettingsRequest context, QObject* parent)
    : QObject(parent), m_context(std::move(context))
{
    connect(&m_activity, &ScreenActivity::busyChanged, this, &AccessSettings::changed);
    connect(&m_activity, &ScreenActivity::problemChanged, this, &AccessSettings::changed);
    connect(&m_activity, &ScreenActivity::doneChanged, this, &AccessSettings::changed);
}

// Sets both the order of the sections and the order of the rules in them. A permission that is
// missing here gets no row, even if the server sends a default for it.
const QList<AccessSettings::Group>& AccessSettings::groups()
{
    static const QList<Group> all{
        {QStringLiteral("Posting"),
         {QStringLiteral("chat_post"), QStringLiteral("room_post"),
          QStringLiteral("personal_share"), QStringLiteral("unprompted_post")}},
        {QStringLiteral("Work"),
         {QStringLiteral("other_project"), QStringLiteral("web_content"),
          QStringLiteral("voda_work"), QStringLiteral("unprompted_voda"),
          QStringLiteral("write_files"), QStringLiteral("save_files"), QStringLiteral("decide")}},
        {QStringLiteral("Reading"), {QStringLiteral("chat_read")}},
    };
    return all;
}

bool AccessSettings::adminOff() const
{
    return overviewOr(m_overview)
        .object(QStringLiteral("notices"))
        .flag(QStringLiteral("adminOff"));
}

bool AccessSettings::paused() const
{
    return overviewOr(m_overview).flag(QStringLiteral("paused"));
}

QString AccessSettings::autonomy() const
{
    const Record autonomy = overviewOr(m_overview).object(QStringLiteral("autonomy"));
    const bool on = autonomy.object(QStringLiteral("effective")).flag(QStringLiteral("on"));
    // The label in the answer comes first; On or Off, from the effective setting, is the fallback.
    return autonomy.text(QStringLiteral("label"),
                         on ? QStringLiteral("On") : QStringLiteral("Off"));
}

QString AccessSettings::pauseFooter() const
{
    if (!paused())
        return QStringLiteral("Pause stops agents from posting or working without you; reading "
                              "goes on.");
    // With waitingRequests at 3 the text ends in "3 requests are waiting."; a missing number
    // counts as 0.
    return QStringLiteral("Paused: agents ask before doing anything. ") +
           QString::number(
               overviewOr(m_overview).number(QStringLiteral("waitingRequests")).value_or(0)) +
           QStringLiteral(" requests are waiting.");
}

QList<Record> AccessSettings::coworkers() const
{
    return overviewOr(m_overview).records(QStringLiteral("coworkers"));
}

// The badge outranks the count: a coworker with the badge "paused" and 4 rules reads "Paused".
// Without one of the two badges, 4 rules give "4 rules of its own", and 0 or a missing number
// gives an empty text.
QString AccessSettings::summary(const Record& coworker)
{
    const QString badge = coworker.text(QStringLiteral("badge"));
    if (badge == QLatin1String("autonomous"))
        return QStringLiteral("Fully autonomous");
    if (badge == QLatin1String("paused"))
        return QStringLiteral("Paused");
    const qint64 rules = coworker.number(QStringLiteral("rules")).value_or(0);
    if (rules >= 1)
        return QString::number(rules) + QStringLiteral(" rules of its own");
    return QString();
}

QString AccessSettings::coworkerValue(const Record& coworker)
{
    return joined({coworker.text(QStringLiteral("projectName")), summary(coworker)});
}

// The outer loop runs over the group, so its order holds and not the server's: defaults sent as
// decide, web_content come back as web_content, decide. Permissions without a default are skipped.
QList<Record> AccessSettings::lines(const Group& group) const
{
    const QList<Record> defaults = overviewOr(m_overview).records(QStringLiteral("defaults"));
    QList<Record> shown;
    for (const QString& permission : group.permissions)
        for (const Record& line : defaults)
            if (line.text(QStringLiteral("permission")) == permission) {
                shown.append(line);
                // Stops at the first match, so a permission sent twice still gets one row.
                break;
            }
    return shown;
}

QString AccessSettings::title(const QString& permission)
{
    // An unknown permission shows its raw key.
    return AccessAction::titles().value(permission, permission);
}

QList<ModelChoices::Choice> AccessSettings::items(const Record& line)
{
    QList<ModelChoices::Choice> shown;
    // Once a line has a setting of its own, the inherited entry is gone from its picker and can't
    // be chosen there.
    if (line.text(QStringLiteral("setting")) == QLatin1String("inherit"))
        shown.append({line.text(QStringLiteral("label"), QStringLiteral("Default")),
                      QStringLiteral("inherit")});
    for (const AccessAction::Option& option :
         AccessAction::options(line.text(QStringLiteral("permission"))))
        shown.append({option.label, option.value});
    return shown;
}

Record AccessSettings::files() const
{
    return overviewOr(m_overview).object(QStringLiteral("files"));
}

qint64 AccessSettings::retentionDays() const
{
    // The fallback of 7 days is also an entry of the page's picker, so the two should change
    // together.
    return files().number(QStringLiteral("retentionDays")).value_or(7);
}

// Adds two separate counts: 3 unreviewed and 2 pending files give 5.
qint64 AccessSettings::waitingForReview() const
{
    return files().number(QStringLiteral("unreviewed")).value_or(0) +
           files().number(QStringLiteral("pending")).value_or(0);
}

QList<Record> AccessSettings::computers() const
{
    return overviewOr(m_overview).records(QStringLiteral("computers"));
}

QString AccessSettings::computerLabel(const Record& computer)
{
    return composed(computer.flag(QStringLiteral("online")) ? QStringLiteral("%1 · Online")
                                                            : QStringLiteral("%1 · Offline"),
                    {computer.text(QStringLiteral("name"))});
}

qint64 AccessSettings::placesWithOwnRules() const
{
    qint64 count = 0;
    for (const Record& exception : overviewOr(m_overview).records(QStringLiteral("exceptions"))) {
        const QString level = exception.text(QStringLiteral("level"));
        // Rules at these two levels don't belong to a place. Exceptions at the levels account,
        // coworker and project, for example, count as 1.
        if (level != QLatin1String("account") && level != QLatin1String("coworker"))
            ++count;
    }
    return count;
}

qint64 AccessSettings::doneToday() const
{
    return overviewOr(m_overview).number(QStringLiteral("recordToday")).value_or(0);
}

void AccessSettings::choose(const Record& line, const QString& option)
{
    if (AccessAction::needsConfirmation(line, option)) {
        // Nothing is sent yet. The line is stored as it was when chosen, so a reload in the
        // meantime doesn't alter what allow() will send.
        m_pending = Pending{line, option};
        Q_EMIT confirmingChanged();
        return;
    }
    start(AccessAction::rule(line, option, false));
}

QString AccessSettings::confirmText() const
{
    const QString permission =
        m_pending ? m_pending->line.text(QStringLiteral("permission")) : QString();
    // "This" opens the sentence when nothing is pending or the permission has no title.
    return AccessAction::titles().value(permission, QStringLiteral("This")) +
           QStringLiteral(": every coworker does this without asking you. Change it here at any "
                          "time.");
}

void AccessSettings::allow()
{
    if (!m_pending)
        return;
    // A copy, because start() leads to write(), which resets m_pending. The confirmation is closed
    // there too, so no signal is sent from here.
    const Pending pending = *m_pending;
    start(AccessAction::rule(pending.line, pending.option, true));
}

void AccessSettings::cancel()
{
    // The dialog can report one refusal twice, and can report a rejection after allow(). With
    // nothing pending, such calls end here.
    if (!m_pending)
        return;
    m_pending.reset();
    Q_EMIT confirmingChanged();
    // The picker goes back to the server's setting.
    Q_EMIT changed();
}

void AccessSettings::setPaused(bool paused)
{
    // Sends the revision from the last overview along with the change. The reload after each write
    // brings the revision for the next one.
    start(AccessAction::pause(
        paused, overviewOr(m_overview).number(QStringLiteral("pauseRevision")).value_or(0)));
}

void AccessSettings::setRetention(qint64 days)
{
    // Uses the revision inside files, which is separate from the pauseRevision used for pausing.
    start(AccessAction::retention(days, files().number(QStringLiteral("revision")).value_or(0)));
}

std::optional<ServerPage> AccessSettings::coworkerPage(const Record& coworker)
{
    const QString id = coworker.text(QStringLiteral("profileId"));
    const ServerPage page(ServerPage::Kind::Access, id);
    try {
        // Building the address checks the id before anything is opened.
        page.url(m_context.api->origin(), false);
    } catch (const VudiError& error) {
        m_activity.setProblem(error.message());
        return std::nullopt;
    }
    return page;
}

void AccessSettings::start(AccessAction action)
{
    runDetached(write(std::move(action)), QStringLiteral("changing an access rule"));
}

void AccessSettings::reload()
{
    runDetached(load(), QStringLiteral("loading the access rules"));
}

QCoro::Task<void> AccessSettings::load(bool keeping)
{
    // After a write, the reload must not wipe the message of a write that failed, so it keeps the
    // old problem. An ordinary load starts without it.
    const ScreenActivity::Keep keep =
        keeping ? ScreenActivity::Keep::oldProblem : ScreenActivity::Keep::nothing;
    const Change request = AccessAction::overview();
    const std::function<void(const Record&)> take = [this](const Record& answer) {
        m_overview = answer;
        Q_EMIT changed();
    };
    co_await m_loads.run(this, m_activity, keep, request, m_context.api, take);
}

QCoro::Task<void> AccessSettings::write(AccessAction action)
{
    // Resets the choice before sending the signal: listeners ask confirming() while handling it,
    // and a dialog closing in response may call cancel(), which must find nothing pending.
    if (m_pending) {
        m_pending.reset();
        Q_EMIT confirmingChanged();
    }
    // The page can be destroyed while the request is under way, so members may be used after the
    // wait only if this pointer is still set.
    QPointer<AccessSettings> self(this);
    const ScreenActivity::Work work = [this, action] {
        return send(action);
    };
    const std::optional<QString> success = saved();
    co_await m_activity.run(ScreenActivity::Keep::nothing, success, work);
    if (!self)
        co_return;
    // Also discards what the person picked if the server did not take it, since the rows are drawn
    // from the new overview.
    co_await load(true);
}

QCoro::Task<void> AccessSettings::send(AccessAction action)
{
    const Change request = action.change();
    // The local copy keeps the API object alive until the request has ended, even if this object
    // goes first. Nothing after this line uses a member.
    const std::shared_ptr<VudiAPI> api = m_context.api;
    co_await request.send(*api);
}
