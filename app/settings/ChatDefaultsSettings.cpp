/*
 * Reads the starting choices for new chats from the account and the model list, and turns each
 * edit into a small set of changed keys. The setters all end in save(), which runs the account
 * save through the shared activity; only a model missing from the list stops before that. Changing
 * the harness or the model can add a second key, so that the pair is sent in one request. Account
 * updates, activity signals and model list changes all come out as changed().
 */
#include "app/settings/ChatDefaultsSettings.h"

#include "app/workspace/ChatList.h"
#include "client/actions/AccountChange.h"

namespace {

QString piOnly()
{
    return QStringLiteral("piOnly");
}

QString modelKey()
{
    return QStringLiteral("defaultModel");
}

QString thinkingKey()
{
    return QStringLiteral("defaultThinking");
}

QString saved()
{
    return QStringLiteral("Saved");
}

// An already finished task for setModel(), which is a plain function handing back a task and so
// cannot use co_return itself.
QCoro::Task<void> nothingSaved()
{
    co_return;
}

} // namespace

ChatDefaultsSettings::ChatDefaultsSettings(SettingsRequest context, QObject* parent)
    : QObject(parent), m_context(std::move(context))
{
    connect(&m_activity, &ScreenActivity::busyChanged, this, &ChatDefaultsSettings::changed);
    connect(&m_activity, &ScreenActivity::problemChanged, this, &ChatDefaultsSettings::changed);
    connect(&m_activity, &ScreenActivity::doneChanged, this, &ChatDefaultsSettings::changed);
    m_context.watchAccount(this, [this] { Q_EMIT changed(); });
    // Model changes alter the choices and reasoning levels offered here; other changes to the chat
    // list are ignored.
    connect(&m_context.chatList, &ChatList::changed, this, [this](ChatList::Changes changes) {
        if (changes & ChatList::Models)
            Q_EMIT changed();
    });
}

QString ChatDefaultsSettings::mode() const
{
    return account().text(QStringLiteral("defaultMode"), QStringLiteral("chat"));
}

QString ChatDefaultsSettings::harness() const
{
    return account().text(QStringLiteral("defaultHarness"), QStringLiteral("pi"));
}

QString ChatDefaultsSettings::model() const
{
    return account().text(modelKey());
}

QString ChatDefaultsSettings::thinking() const
{
    // With nothing stored and the levels "low" and "high" on offer, the answer is "low"; with no
    // levels it is an empty string.
    const QStringList offered = levels();
    return account().text(thinkingKey(), offered.isEmpty() ? QString() : offered.first());
}

QString ChatDefaultsSettings::visuals() const
{
    return account().text(QStringLiteral("visuals"), QStringLiteral("auto"));
}

bool ChatDefaultsSettings::showsRurur() const
{
    // Tests that the field is present, not that it is true: an account holding false still shows
    // the rows.
    return account().fields().contains(QStringLiteral("defaultRurur"));
}

bool ChatDefaultsSettings::rurur() const
{
    return account().flag(QStringLiteral("defaultRurur"));
}

qint64 ChatDefaultsSettings::helpers() const
{
    return account().number(QStringLiteral("rururHelpers")).value_or(1);
}

QString ChatDefaultsSettings::timeZone() const
{
    return account().text(QStringLiteral("timeZone"), QStringLiteral("Not set"));
}

std::optional<QString> ChatDefaultsSettings::useDeviceZone() const
{
    const QString device = m_context.timeZone();
    // Read without the "Not set" fallback of timeZone(), so that display text is never compared
    // with a real zone.
    if (account().text(QStringLiteral("timeZone")) == device)
        return std::nullopt;
    return QStringLiteral("Use ") + device;
}

QList<Record> ChatDefaultsSettings::choices() const
{
    const QList<Record>& models = m_context.chatList.models();
    // Only "pi" gets the whole list; every other harness value gets the filtered one.
    if (harness() == QLatin1String("pi"))
        return models;
    QList<Record> usable;
    for (const Record& model : models)
        if (!model.flag(piOnly()))
            usable.append(model);
    return usable;
}

QList<ModelChoices::Choice> ChatDefaultsSettings::modelChoices() const
{
    return ModelChoices::models(choices(), model());
}

QStringList ChatDefaultsSettings::levels() const
{
    // Looks the default up among all models, not just choices(), so a default that the picker
    // filters out can still be found.
    return ModelChoices::levels(m_context.chatList.models(), model());
}

QCoro::Task<void> ChatDefaultsSettings::setMode(QString mode)
{
    return save(QJsonObject{{QStringLiteral("defaultMode"), mode}});
}

QCoro::Task<void> ChatDefaultsSettings::setHarness(QString harness)
{
    QJsonObject changes{{QStringLiteral("defaultHarness"), harness}};
    const QList<Record>& models = m_context.chatList.models();
    const std::optional<Record> current = ModelChoices::find(models, model());
    // If the default is a Pi-only model A and the list is A, B, C with C alone not Pi-only, the
    // change holds "dsh" and C. When every model is Pi-only, just the harness is sent. Going back
    // to "pi" leaves the model as it is.
    if (harness == QLatin1String("dsh") && current && current->flag(piOnly()))
        for (const Record& other : models)
            if (!other.flag(piOnly())) {
                changes.insert(modelKey(), other.id());
                break;
            }
    return save(changes);
}

QCoro::Task<void> ChatDefaultsSettings::setModel(QString model)
{
    const std::optional<Record> chosen = ModelChoices::find(m_context.chatList.models(), model);
    if (!chosen)
        return nothingSaved();
    QJsonObject changes{{modelKey(), model}};
    const QStringList offered = chosen->strings(QStringLiteral("thinkingLevels"));
    // With "low", "medium" and "high" on offer and "max" stored, "high" is sent along with the
    // model. A stored level that is on offer stays, and a model without levels leaves the stored
    // one untouched.
    if (!offered.isEmpty() && !offered.contains(account().text(thinkingKey())))
        changes.insert(thinkingKey(), offered.last());
    return save(changes);
}

QCoro::Task<void> ChatDefaultsSettings::setThinking(QString thinking)
{
    return save(QJsonObject{{thinkingKey(), thinking}});
}

QCoro::Task<void> ChatDefaultsSettings::setVisuals(QString visuals)
{
    return save(QJsonObject{{QStringLiteral("visuals"), visuals}});
}

QCoro::Task<void> ChatDefaultsSettings::setRurur(bool rurur)
{
    return save(QJsonObject{{QStringLiteral("defaultRurur"), rurur}});
}

QCoro::Task<void> ChatDefaultsSettings::setHelpers(qint64 helpers)
{
    return save(QJsonObject{{QStringLiteral("rururHelpers"), helpers}});
}

QCoro::Task<void> ChatDefaultsSettings::saveDeviceZone()
{
    return save(QJsonObject{{QStringLiteral("timeZone"), m_context.timeZone()}});
}

// The one way out for every setter. This is a coroutine, so the work and the success text live in
// its frame until run() has finished; the keys in one object travel as a single change.
QCoro::Task<void> ChatDefaultsSettings::save(QJsonObject changes)
{
    const auto saveAccount = m_context.saveAccount;
    const ScreenActivity::Work work = [changes, saveAccount]() -> QCoro::Task<void> {
        const Change change = AccountChange::me(changes);
        return saveAccount(change);
    };
    const std::optional<QString> success = saved();
    co_await m_activity.run(ScreenActivity::Keep::nothing, success, work);
}
