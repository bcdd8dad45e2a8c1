/*
 * Holds the input for a new API key, checks it and sends the creation request. Setters store a
 * value and emit `changed`, which tells a view to redraw. create() guards against a second press,
 * runs send() inside m_activity and then awaits the owner's callback before it unlocks the form.
 * The form may be destroyed during an await, so the coroutines test a QPointer before touching
 * members again.
 */
#include "app/keys/ApiKeyForm.h"

#include "app/keys/IssuedSecret.h"
#include "client/actions/ApiKeyAction.h"
#include "client/api/VudiAPI.h"
#include "client/api/VudiError.h"
#include "client/async/TaskSlot.h"
#include "client/text/TextRules.h"

#include <QPointer>
#include <QRegularExpression>
#include <algorithm>

namespace {

VudiError notWhole()
{
    return VudiError(QStringLiteral("Enter the daily token limit as a whole number."));
}

VudiError uncertainCreation()
{
    return VudiError(QStringLiteral("The key may have been created without its secret reaching "
                                    "this device. If it is in your list, revoke it and create "
                                    "another."));
}

// None for an empty limit; a limit that is not a whole number within 64 bits is refused.
std::optional<qint64> parsedCap(const QString& typed)
{
    const QString cap = TextRules::trimmedSpacesAndTabs(typed);
    if (cap.isEmpty())
        return std::nullopt;
    // The pattern is checked first because toLongLong() would also accept surrounding whitespace
    // that the trimming leaves in place.
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    if (!whole.match(cap).hasMatch())
        throw notWhole();
    bool ok = false;
    // Drops a leading plus before converting: "+5000" becomes 5000, while "-5" stays -5. A number
    // above 9223372036854775807 clears `ok` and is refused.
    const qint64 value = (cap.startsWith(QLatin1Char('+')) ? cap.mid(1) : cap).toLongLong(&ok);
    if (!ok)
        throw notWhole();
    return value;
}

} // namespace

ApiKeyForm::ApiKeyForm(KeysRequest context, QList<Record> models, Callback finished,
                       QObject* parent)
    : QObject(parent), m_context(std::move(context)), m_models(std::move(models)),
      m_finished(std::move(finished))
{
    connect(&m_activity, &ScreenActivity::busyChanged, this, &ApiKeyForm::changed);
    connect(&m_activity, &ScreenActivity::problemChanged, this, &ApiKeyForm::changed);
}

void ApiKeyForm::setName(QString name)
{
    m_name = std::move(name);
    Q_EMIT changed();
}

void ApiKeyForm::setCap(QString cap)
{
    m_cap = std::move(cap);
    Q_EMIT changed();
}

void ApiKeyForm::setExpiry(qint64 days)
{
    m_expiry = days;
    Q_EMIT changed();
}

// The chosen models are kept while this is on, so turning it off again brings the earlier picks
// back.
void ApiKeyForm::setAllModels(bool all)
{
    m_allModels = all;
    Q_EMIT changed();
}

QList<std::pair<QString, QString>> ApiKeyForm::offered() const
{
    QList<std::pair<QString, QString>> offered;
    for (const Record& model : m_models) {
        if (!model.flag(QStringLiteral("available")))
            continue;
        const QString id = model.text(QStringLiteral("id"));
        offered.append({id, model.text(QStringLiteral("label"), id)});
    }
    return offered;
}

void ApiKeyForm::choose(const QString& id, bool on)
{
    if (on)
        m_chosen.insert(id);
    else
        m_chosen.remove(id);
    Q_EMIT changed();
}

void ApiKeyForm::forget()
{
    m_secret.reset();
    Q_EMIT changed();
}

void ApiKeyForm::startCreate()
{
    runDetached(create(), QStringLiteral("creating an API key"));
}

QCoro::Task<void> ApiKeyForm::create()
{
    // One press makes at most one request.
    if (m_sending)
        co_return;
    m_sending = true;
    Q_EMIT changed();
    QPointer<ApiKeyForm> self(this);
    const std::optional<QString> noDoneLine;
    const ScreenActivity::Work work = [this] {
        return send();
    };
    co_await m_activity.run(ScreenActivity::Keep::nothing, noDoneLine, work);
    if (!self)
        co_return;
    // A copy in the coroutine's frame keeps the callback and its captures alive even if the form
    // is destroyed while it runs.
    const Callback finished = m_finished;
    co_await finished();
    if (!self)
        co_return;
    // Cleared only after the callback has finished, so the form stays locked while the list
    // reloads.
    m_sending = false;
    Q_EMIT changed();
}

QCoro::Task<void> ApiKeyForm::send()
{
    // Throws on a malformed limit, before any request is sent.
    const std::optional<qint64> cap = parsedCap(m_cap);
    // No value stands for all models, whereas an empty list means that none were picked.
    std::optional<QStringList> models;
    if (!m_allModels) {
        QStringList chosen(m_chosen.begin(), m_chosen.end());
        // QSet has no fixed order; sorting makes equal choices give equal requests.
        std::sort(chosen.begin(), chosen.end());
        models = chosen;
    }
    const std::optional<qint64> expiry =
        m_expiry == 0 ? std::nullopt : std::optional<qint64>(m_expiry);
    const Change request = ApiKeyAction::create(m_name, cap, models, expiry).change(Record());
    // Holds the API object for the length of the request, even if the form goes away.
    const std::shared_ptr<VudiAPI> api = m_context.api;
    QPointer<ApiKeyForm> self(this);
    const VudiError uncertain = uncertainCreation();
    const ApiKeyAction::Issued issued = co_await issuedSecret(request, api, uncertain);
    if (!self)
        co_return;
    m_secret = issued.secret;
    Q_EMIT changed();
}
