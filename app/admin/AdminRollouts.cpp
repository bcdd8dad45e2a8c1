/*
 * Joins two page engines into one model for the rollout settings. What is shown is read straight
 * from the records the engines hold; just the two caps are kept apart, because the person edits
 * them before saving. New data in either engine, or caps taken over from it, is announced through
 * the same changed signal.
 */
#include "app/admin/AdminRollouts.h"

#include "app/admin/AdminPage.h"
#include "client/actions/AdminAction.h"
#include "client/actions/AdminRead.h"

#include <QPointer>

namespace {

const QLatin1String settingsKey("settings");
const QLatin1String perAccountKey("repliesPerAccount");
const QLatin1String serverKey("repliesServer");
const QLatin1String revisionKey("revision");

} // namespace

// The pointers are copied into both engines, since moving them into the first would leave the
// second with null.
AdminRollouts::AdminRollouts(std::shared_ptr<VudiAPI> api, std::shared_ptr<AdminAccount> account,
                             QObject* parent)
    : QObject(parent), m_tavro(new AdminPage(api, account, this)),
      m_voda(new AdminPage(api, account, this))
{
    connect(m_tavro, &AdminPage::dataChanged, this, &AdminRollouts::changed);
    connect(m_voda, &AdminPage::dataChanged, this, &AdminRollouts::changed);
}

Record AdminRollouts::tavroSettings() const
{
    return m_tavro->data().object(settingsKey);
}

Record AdminRollouts::vodaSettings() const
{
    return m_voda->data().object(settingsKey);
}

QCoro::Task<void> AdminRollouts::load()
{
    const QPointer<AdminRollouts> self(this);
    const Change tavro = AdminRead::tavro();
    // A failed read ends as this engine's problem line and doesn't throw, so the second setting is
    // still read.
    co_await m_tavro->load(tavro, false);
    if (!self)
        co_return;
    const Change voda = AdminRead::voda();
    co_await m_voda->load(voda, false);
    // Unsaved edits are replaced here. After a failed read the record is still the earlier one, so
    // the caps return to the values last loaded.
    if (self)
        takeCaps(true, true);
}

// Copies stored caps into the edited ones. A cap whose flag is false, or that the record lacks,
// keeps its edited value.
void AdminRollouts::takeCaps(bool perAccountToo, bool serverToo)
{
    const Record settings = vodaSettings();
    if (const std::optional<qint64> stored = settings.number(perAccountKey);
        stored && perAccountToo)
        perAccount = int(*stored);
    if (const std::optional<qint64> stored = settings.number(serverKey); stored && serverToo)
        server = int(*stored);
    Q_EMIT changed();
}

bool AdminRollouts::showsTavro() const
{
    return tavroSettings().fields().contains(QLatin1String("reach"));
}

QString AdminRollouts::reach() const
{
    return tavroSettings().text(QStringLiteral("reach"));
}

QString AdminRollouts::pilotCount() const
{
    return QString::number(tavroSettings().strings(QStringLiteral("reachPilotUserIds")).size()) +
           QStringLiteral(" people");
}

QCoro::Task<void> AdminRollouts::chooseReach(QString value)
{
    // Picking the level already shown changes nothing, so nothing is sent.
    if (value == reach())
        co_return;
    const qint64 revision = tavroSettings().number(revisionKey).value_or(1);
    const AdminAction action = AdminAction::tavroReach(value, revision);
    const Change reload = AdminRead::tavro();
    const QString done = QLatin1String("Saved");
    co_await m_tavro->send(action, reload, done);
}

bool AdminRollouts::showsVoda() const
{
    return vodaSettings().fields().contains(perAccountKey);
}

bool AdminRollouts::saveEnabled() const
{
    // Compared as optionals, so a cap missing from the record counts as different and keeps saving
    // possible.
    const Record settings = vodaSettings();
    return settings.number(perAccountKey) != std::optional<qint64>(perAccount) ||
           settings.number(serverKey) != std::optional<qint64>(server);
}

QString AdminRollouts::now() const
{
    const Record replies = m_voda->data().object(QStringLiteral("replies"));
    return QString::number(replies.number(QStringLiteral("running")).value_or(0)) +
           QStringLiteral(" running \u00b7 ") +
           QString::number(replies.number(QStringLiteral("waiting")).value_or(0)) +
           QStringLiteral(" waiting");
}

QCoro::Task<void> AdminRollouts::saveVoda()
{
    const QPointer<AdminRollouts> self(this);
    const Record settings = vodaSettings();
    std::optional<qint64> sentPerAccount = perAccount;
    std::optional<qint64> sentServer = server;
    // With 2 and 10 stored and 3 and 10 edited, only the 3 stays set and the server cap is left
    // empty.
    if (settings.number(perAccountKey) == sentPerAccount)
        sentPerAccount.reset();
    if (settings.number(serverKey) == sentServer)
        sentServer.reset();
    const qint64 revision = settings.number(revisionKey).value_or(1);
    const AdminAction action = AdminAction::vodaReplies(sentPerAccount, sentServer, revision);
    const Change reload = AdminRead::voda();
    const QString done = QLatin1String("Saved");
    co_await m_voda->send(action, reload, done);
    // The send has already reloaded the record. In that example this is takeCaps(false, true): the
    // server cap follows the record, while the edited 3 stays in its stepper even if the save
    // failed.
    if (self)
        takeCaps(!sentPerAccount, !sentServer);
}
