/*
 * Takes in opened files and tapped notifications and keeps track of the sign-in they belong to. A
 * file goes from open to the detached intake, which copies it into a drop on another thread,
 * finishes the drop and raises arrivals. What intake needs to know about the owner is captured in
 * open, together with m_generation; a full sign-out raises that number, which tells a returning
 * intake that its result is stale. Signing in runs through attach, which first clears what a
 * different earlier sign-in left behind.
 */
#include "app/share/Handoff.h"

#include "app/account/Vault.h"
#include "app/kit/ErrorText.h"
#include "app/share/BackgroundAlerts.h"
#include "app/workspace/Workspace.h"
#include "client/api/VudiAPI.h"
#include "client/api/VudiError.h"
#include "client/async/TaskSlot.h"
#include "client/stores/Preferences.h"
#include "client/stores/UserNotifications.h"
#include "host/files/OffThread.h"

#include <QFileInfo>
#include <QPointer>

namespace {

// 20 × 1024 × 1024 bytes; a file of exactly this size still passes. The text in tooLarge names the
// same limit and has to change with it.
constexpr qint64 largestFile = 20'971'520;
constexpr qsizetype importedKept = 50;

QString ownerKey()
{
    return QStringLiteral("handoff-owner");
}

QString importedKey()
{
    return QStringLiteral("handoff-imported");
}

QString intakeName()
{
    return QStringLiteral("Taking in an opened file");
}

// Off the GUI thread: a new drop holding a copy of the file, or the reason there is none.
SharedDrop copy(const ShareBox& box, const QString& path, const std::optional<SignIn>& owner)
{
    const QFileInfo file(path);
    if (!file.exists())
        throw VudiError(
            QStringLiteral("There is no file \u201C%1\u201D to open.").arg(file.fileName()), 0);
    if (!file.isFile() || file.size() > largestFile)
        throw VudiError(Handoff::tooLarge(), 0);
    SharedDrop drop = SharedDrop::make(QString(), {}, std::nullopt, std::nullopt, owner);
    // A failed copy must not leave its drop in the box, so the drop is removed before the error
    // travels on to intake.
    try {
        box.add(QUrl::fromLocalFile(path), file.fileName(), drop);
    } catch (...) {
        box.remove(drop);
        throw;
    }
    return drop;
}

} // namespace

// BackgroundAlerts is handed this object before m_owner and the later members exist. That works
// because its constructor only keeps the reference, so it must not start calling back from there.
Handoff::Handoff(HandoffServices services, QObject* parent)
    : QObject(parent), m_preferences(services.preferences), m_secrets(services.secrets),
      m_notifications(services.notifications), m_box(std::move(services.box)),
      m_alertStore(services.preferences),
      m_backgroundAlerts(new BackgroundAlerts(*this, services.network, services.clock, this))
{
    connect(&m_notifications, &UserNotifications::tapped, this,
            [this](const QVariantMap& userInfo, const QString& activationToken) {
                Route route = routeOf(userInfo);
                route.activation = activationToken;
                setRoute(std::move(route));
            });
}

QString Handoff::tooLarge()
{
    return QStringLiteral("Velquarin Voda opens files up to 20 MB.");
}

QString Handoff::storageFull()
{
    return QStringLiteral("Velquarin Voda couldn\u2019t save its progress with a shared item. "
                          "Free up some storage, then try again.");
}

SignIn Handoff::signInOf(const Workspace& workspace)
{
    return SignIn{workspace.api().origin().text(), workspace.account().text(QStringLiteral("id")),
                  workspace.controller().id};
}

// A map with only the owner "k" gives the target "inbox" and the owner "k". An owner that is
// missing or not a text becomes an empty string.
Handoff::Route Handoff::routeOf(const QVariantMap& userInfo)
{
    const QVariant chat = userInfo.value(QStringLiteral("chat"));
    const QVariant owner = userInfo.value(QStringLiteral("owner"));
    const bool chatIsText = chat.typeId() == QMetaType::QString;
    return Route{chatIsText ? chat.toString() : QStringLiteral("inbox"),
                 owner.typeId() == QMetaType::QString ? owner.toString() : QString()};
}

void Handoff::setRoute(std::optional<Route> route)
{
    if (m_route == route)
        return;
    m_route = std::move(route);
    Q_EMIT routeChanged();
}

void Handoff::raiseArrivals()
{
    ++m_arrivals;
    Q_EMIT arrivalsChanged();
}

void Handoff::setProblem(std::optional<Problem> problem)
{
    if (m_problem == problem)
        return;
    m_problem = std::move(problem);
    Q_EMIT problemChanged();
}

void Handoff::open(const QUrl& file)
{
    if (!file.isLocalFile())
        return;
    const QVariant stored = m_preferences.value(ownerKey());
    std::optional<QString> storedOwner;
    if (stored.isValid())
        storedOwner = stored.toString();
    // Whom the drop belongs to is settled now, whatever signs in or out during the copy.
    ++m_intakes;
    runDetached(intake(file, m_owner, std::move(storedOwner), m_generation, m_restoring),
                intakeName());
}

// A vault that cannot be read counts as having no saved client, and the opener is then worked out
// from the stored owner key.
QCoro::Task<std::optional<SignIn>> Handoff::savedOwner(std::optional<QString> storedOwner)
{
    std::optional<QString> keptClient;
    try {
        const std::optional<Credentials> saved = co_await Vault::read(m_secrets);
        if (saved)
            keptClient = saved->client;
    } catch (...) {
    }
    co_return SignIn::opener(std::nullopt, storedOwner, keptClient);
}

QCoro::Task<void> Handoff::intake(QUrl file, std::optional<SignIn> owner,
                                  std::optional<QString> storedOwner, int generation,
                                  bool restoring)
{
    // The coroutine is detached and may outlive this object, so this is tested after each wait
    // before a member is touched.
    const QPointer<Handoff> alive = this;
    // Takes back the increment made in open on every way out, exceptions included.
    struct Ended
    {
        QPointer<Handoff> handoff;
        ~Ended()
        {
            if (handoff)
                --handoff->m_intakes;
        }
    } ended{alive};
    // With nobody signed in and no restore under way, the owner stays empty and the drop is made
    // without one.
    if (!owner && restoring)
        owner = co_await savedOwner(std::move(storedOwner));
    if (!alive)
        co_return;

    std::optional<SharedDrop> drop;
    std::exception_ptr failure;
    if (!m_box) {
        failure = std::make_exception_ptr(VudiError(storageFull(), 0));
    } else {
        // The worker gets its own copy of the box, so it never reaches into this object from
        // another thread.
        const ShareBox box = *m_box;
        const QString path = file.toLocalFile();
        std::function<SharedDrop()> work = [box, path, owner] {
            return copy(box, path, owner);
        };
        try {
            drop = co_await OffThread<SharedDrop>::run(std::move(work));
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (!alive)
        co_return;

    if (failure) {
        // After a full sign-out the failure concerns a sign-in that has ended, so it is not shown.
        if (m_generation == generation)
            setProblem(Problem{owner, errorText(failure)});
        co_return;
    }
    if (m_generation != generation) {
        // A full sign-out emptied the box while the file was being copied.
        m_box->remove(*drop);
        co_return;
    }
    try {
        // Arrivals are raised only after this succeeds, so an import pass is not called for a drop
        // that is about to be removed.
        m_box->finish(*drop);
    } catch (...) {
        m_box->remove(*drop);
        setProblem(Problem{owner, errorText(std::current_exception())});
        co_return;
    }
    raiseArrivals();
}

// Every sign-out drops the owner, the route, the alert ledger, the notifications and the share
// targets. An expired one stops there and keeps the stored owner key, by which attach later
// recognises the same account.
void Handoff::signOut(bool expired)
{
    m_owner.reset();
    setRoute(std::nullopt);
    m_alertStore.setWorkspace(nullptr);
    m_alertStore.setLedger(std::nullopt);
    m_notifications.removeAll();
    if (m_box)
        m_box->removeTargets();
    if (expired)
        return;
    // Intakes still copying see the changed number and remove their drop, which would otherwise
    // land in the box after removeAll.
    ++m_generation;
    m_unsaved.clear();
    m_preferences.remove(ownerKey());
    m_preferences.remove(importedKey());
    if (m_box)
        m_box->removeAll();
}

void Handoff::attach(Workspace& workspace)
{
    const SignIn signIn = signInOf(workspace);
    // The same sign-in in a new workspace swaps only the pointer, so the ledger, route and targets
    // survive.
    if (m_owner == signIn) {
        m_alertStore.setWorkspace(&workspace);
        return;
    }
    const QVariant stored = m_preferences.value(ownerKey());
    // A stored key of the same account counts as an expired session and keeps the drops; another
    // account's key leads to a full sign-out. This comes before the new owner is stored, since a
    // full sign-out clears both the key and m_owner.
    if (stored.isValid() && stored.toString() != signIn.key())
        signOut(signIn.sameAccount(stored.toString()));
    m_preferences.setValue(ownerKey(), signIn.key());
    m_owner = signIn;
    if (m_box) {
        const std::optional<ShareTargets> targets = m_box->targets();
        // Targets of another sign-in are replaced by an empty list. Failing to save it does not
        // stop the sign-in.
        if (!targets || targets->owner != signIn) {
            try {
                m_box->save({}, signIn);
            } catch (...) {
            }
        }
    }
    // Set last, because a sign-out above would have cleared it.
    m_alertStore.setWorkspace(&workspace);
}

QStringList Handoff::imported() const
{
    return m_preferences.value(importedKey()).toStringList();
}

void Handoff::finished(const SharedDrop& drop)
{
    QStringList ids = imported();
    // Ids are kept in upper case, so whoever looks one up has to compare in the same case.
    ids.append(drop.id.toUpper());
    // With 50 ids kept, one more makes 51, and the cut starts at 51 - 50 = 1, dropping the oldest.
    if (ids.size() > importedKept)
        ids = ids.mid(ids.size() - importedKept);
    // Recorded before the folder goes: if the program stops in between, the leftover drop is
    // already listed as imported.
    m_preferences.setValue(importedKey(), ids);
    if (m_box)
        m_box->remove(drop);
}
