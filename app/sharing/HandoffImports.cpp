/*
 * Runs an import pass over the drops waiting in the box and keeps the one question a pass can
 * raise. A pass removes drops already imported or owned by another sign-in, places those of this
 * window's sign-in, and asks about the ones with no owner or with a failure the person can act on.
 * The question sits in m_stuck, and assign(), discard(), postpone() and dismiss() each clear it.
 */
#include "app/sharing/HandoffRoutes.h"

#include "app/kit/ErrorText.h"
#include "app/workspace/Alerts.h"
#include "client/text/TextRules.h"

namespace {

QString waitingTitle()
{
    return QStringLiteral("Shared item waiting");
}

QString notAddedTitle()
{
    return QStringLiteral("Shared item not added");
}

QString waitingMessage(const SharedDrop& drop, const Record& account)
{
    const QString who = account.text(QStringLiteral("email"), account.text(QStringLiteral("name")));
    return HandoffRoutes::contents(drop) +
           QStringLiteral(" arrived before this sign-in. Add it to a new chat for ") + who +
           QStringLiteral("?");
}

// Client errors the person can act on are asked about; anything else waits for the next pass.
bool askable(const std::exception_ptr& failure)
{
    // So 404 gives true, while 401, 429, 500 and a failure without a status give false.
    const std::optional<qint64> status = Alerts::statusOf(failure);
    return status && *status >= 400 && *status <= 499 && *status != 401 && *status != 408 &&
           *status != 429;
}

std::optional<QString> keptMessage(const std::exception_ptr& failure)
{
    // An exception_ptr can only be examined by throwing it again. No value tells placeOrAsk() to
    // judge the failure by its status instead.
    try {
        std::rethrow_exception(failure);
    } catch (const HandoffRoutes::Kept& kept) {
        return kept.message();
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

QString HandoffRoutes::contents(const SharedDrop& drop)
{
    // The text is described only when there are no files, cut to 60 graphemes. An entry "a/b.png"
    // is shown as "b.png".
    if (drop.files.isEmpty())
        return QStringLiteral("\u201C") + TextRules::graphemePrefix(drop.text, 60) +
               QStringLiteral("\u201D");
    QStringList names;
    for (const QString& entry : drop.files) {
        const QStringList parts = entry.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        names.append(parts.isEmpty() ? QString() : parts.last());
    }
    return names.join(QStringLiteral(", "));
}

std::optional<HandoffRoutes::Stuck> HandoffRoutes::question() const
{
    // A sheet hides the question without clearing it; setModal() emits questionChanged() so that
    // it comes back afterwards.
    if (m_covered)
        return std::nullopt;
    return m_stuck;
}

void HandoffRoutes::setStuck(std::optional<Stuck> stuck)
{
    if (m_stuck == stuck)
        return;
    m_stuck = std::move(stuck);
    Q_EMIT questionChanged();
}

void HandoffRoutes::ask(Stuck stuck)
{
    // A drop turned away here stays in the box, so a later pass can ask about it.
    if (!m_stuck)
        setStuck(std::move(stuck));
}

QCoro::Task<void> HandoffRoutes::importShares()
{
    // Turns null if this object is destroyed during an await, so it is tested before members are
    // used again.
    const QPointer<HandoffRoutes> alive = this;
    const SignIn window = signIn();
    if (!ownerIs(window) || !m_handoff.box())
        co_return;
    const ShareBox box = *m_handoff.box();
    const QList<SharedDrop> drops = box.pending();
    for (const SharedDrop& drop : drops) {
        if (!alive)
            co_return;
        if (m_later.contains(drop.id) || (m_stuck && m_stuck->drop.id == drop.id))
            continue;
        // The sign-in may have changed while the previous drop was being placed, hence a test for
        // each drop.
        if (!ownerIs(window))
            co_return;
        // The imported ids are looked up in upper case: "ab-1" is searched as "AB-1". A match is a
        // leftover and must not be placed twice.
        if (m_handoff.imported().contains(drop.id.toUpper())) {
            box.remove(drop);
            continue;
        }
        if (!drop.owner) {
            const Record account = m_request.account();
            ask(Stuck{drop, waitingTitle(), waitingMessage(drop, account)});
            // An ownerless drop does not hold up the ones behind it.
            continue;
        }
        // Origin and account must both match; a drop of any other sign-in is removed without a
        // question.
        if (drop.owner->origin != window.origin || drop.owner->account != window.account) {
            box.remove(drop);
            continue;
        }
        const bool goOn = co_await placeOrAsk(drop, window);
        if (!goOn)
            co_return;
    }
}

// True lets the pass go on to the next drop, also after a question was raised. False ends it: the
// object is gone, the sign-in changed, or the failure was only reported and the drop waits for
// another pass.
QCoro::Task<bool> HandoffRoutes::placeOrAsk(SharedDrop drop, SignIn window)
{
    const QPointer<HandoffRoutes> alive = this;
    std::exception_ptr failure;
    try {
        // Dereferenced without a test because importShares() has just found the owner equal to
        // this window's sign-in, with no await in between.
        const SignIn owner = *m_handoff.owner();
        co_await place(drop, owner);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return true;
    if (!alive || !ownerIs(window))
        co_return false;
    std::optional<QString> message = keptMessage(failure);
    if (!message) {
        if (!askable(failure)) {
            m_request.alerts.report(failure);
            co_return false;
        }
        message = errorText(failure);
    }
    // The box may hold a newer version: the chat made for it, and only its failed files.
    SharedDrop stored = drop;
    const QList<SharedDrop> pending = m_handoff.box()->pending();
    for (const SharedDrop& candidate : pending)
        if (candidate.id == drop.id)
            stored = candidate;
    ask(Stuck{stored, notAddedTitle(), *message});
    co_return true;
}

void HandoffRoutes::assign()
{
    if (!m_stuck)
        return;
    const std::optional<SignIn> owner = m_handoff.owner();
    if (!owner || !m_handoff.box()) {
        setStuck(std::nullopt);
        return;
    }
    SharedDrop drop = m_stuck->drop;
    drop.owner = owner;
    // With no chat and no project left, place() takes its new-chat branch and sends no project id.
    drop.chat.reset();
    drop.project.reset();
    try {
        m_handoff.box()->finish(drop);
    } catch (...) {
        m_request.alerts.showError(Handoff::storageFull());
    }
    setStuck(std::nullopt);
    m_handoff.raiseArrivals();
}

void HandoffRoutes::discard()
{
    if (!m_stuck)
        return;
    // Copied first, since clearing m_stuck destroys the drop it holds.
    const SharedDrop drop = m_stuck->drop;
    setStuck(std::nullopt);
    if (m_handoff.box())
        m_handoff.box()->remove(drop);
    m_handoff.raiseArrivals();
}

void HandoffRoutes::postpone()
{
    if (!m_stuck)
        return;
    const QString id = m_stuck->drop.id;
    setStuck(std::nullopt);
    // The id must be in m_later before arrivals are raised, or the next pass would ask about the
    // same drop again. setActive(false) empties the set.
    m_later.insert(id);
    m_handoff.raiseArrivals();
}

void HandoffRoutes::dismiss()
{
    // Unlike postpone(), this remembers no id, so the next pass may raise the question for the
    // same drop again.
    setStuck(std::nullopt);
}
