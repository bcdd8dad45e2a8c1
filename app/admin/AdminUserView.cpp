/*
 * Holds an editable copy of one person beside the stored record, and sends the actions on that
 * account. All actions go through save, which runs sendAction by way of the page, takes over the
 * person in the answer, awaits the list's reload and, after a deletion, emits deleted. Signing out
 * and deleting are first kept in m_confirm by ask, then started by confirmed with the kind passed
 * in. The coroutine in save may outlast the object, so it checks a QPointer after each wait.
 */
#include "app/admin/AdminUserView.h"

#include "app/admin/AdminAccount.h"
#include "app/admin/AdminPage.h"
#include "client/text/TextRules.h"

#include <QPointer>

namespace {

// The answer of one action, kept for what follows it.
struct Answer
{
    Record record;
};

// Sends the action and returns the text to show for it. The parameters other than api are taken by
// value so that they live in the coroutine's frame across the wait; api has to outlive the task.
QCoro::Task<std::optional<QString>> sendAction(AdminAction action, QString done,
                                               std::optional<AdminUserView::Pending> kind,
                                               std::shared_ptr<Answer> answer, VudiAPI& api,
                                               Cancellation cancellation)
{
    const Change change = action.change();
    answer->record = co_await change.send(api, cancellation);
    // An empty kind also differs from signOut, so saving, setting a password and deleting all
    // return the given text.
    if (kind != AdminUserView::Pending::signOut)
        co_return done;
    // Missing counts become 0: an answer with 3 sessions and no devices is worded as 3 and 0.
    const qint64 sessions = answer->record.number(QLatin1String("sessions")).value_or(0);
    const qint64 devices = answer->record.number(QLatin1String("devices")).value_or(0);
    co_return QLatin1String("Signed out ") + QString::number(sessions) +
        QLatin1String(" sessions and ") + QString::number(devices) +
        QLatin1String(" Voda computers.");
}

} // namespace

// The page gets a copy of account and m_account takes the original. This relies on m_page being
// declared before m_account, as members are initialised in that order.
AdminUserView::AdminUserView(std::shared_ptr<VudiAPI> api, std::shared_ptr<AdminAccount> account,
                             Record user, Changed changed, QObject* parent)
    : QObject(parent), m_page(new AdminPage(std::move(api), account, this)),
      m_account(std::move(account)), m_user(std::move(user)), m_changed(std::move(changed))
{
    reset();
}

QString AdminUserView::title() const
{
    const QString shown = m_user.text(QStringLiteral("name"));
    return shown.isEmpty() ? m_user.text(QStringLiteral("email")) : shown;
}

bool AdminUserView::me() const
{
    return m_user.text(QStringLiteral("id")) == m_account->id();
}

void AdminUserView::reset()
{
    name = m_user.text(QStringLiteral("name"));
    email = m_user.text(QStringLiteral("email"));
    admin = m_user.flag(QStringLiteral("isAdmin"));
    // The record stores the opposite of what the form shows: disabled there is not enabled here.
    enabled = !m_user.flag(QStringLiteral("disabled"));
    Q_EMIT changed();
}

bool AdminUserView::disablingNote() const
{
    // Compares the edit with the stored person, so it is false for someone already disabled and
    // turns false again once the change is saved and taken over.
    return !enabled && !m_user.flag(QStringLiteral("disabled"));
}

bool AdminUserView::passwordReady() const
{
    // Counts graphemes rather than code units: 9 is refused, 10 is enough.
    return TextRules::graphemeCount(password) >= 10;
}

void AdminUserView::ask(Pending pending)
{
    m_confirm = pending;
    Q_EMIT confirmChanged();
}

void AdminUserView::cancelConfirm()
{
    // Emits only when something was waiting, so repeated calls cause no further signals.
    if (!m_confirm)
        return;
    m_confirm.reset();
    Q_EMIT confirmChanged();
}

// An empty m_confirm gets the sign-out wording, as does the message below, so both are meaningful
// only while something waits.
QString AdminUserView::confirmTitle() const
{
    return m_confirm == Pending::deletion ? QStringLiteral("Delete account")
                                          : QStringLiteral("Sign out everywhere");
}

QString AdminUserView::confirmMessage() const
{
    // Hides the editable field of the same name: the message names the stored e-mail, not an
    // unsaved edit.
    const QString email = m_user.text(QStringLiteral("email"));
    if (m_confirm == Pending::deletion)
        return email + QStringLiteral(" and all of their chats, workspaces and memories will be "
                                      "deleted. Running sandboxes are stopped.");
    return email + QStringLiteral(" will be signed out of every browser and Voda computer. The "
                                  "account stays enabled.");
}

QCoro::Task<void> AdminUserView::saveChanges()
{
    return save(AdminAction::update(m_user, name, email, admin, enabled), QStringLiteral("Saved"),
                std::nullopt);
}

QCoro::Task<void> AdminUserView::setPassword()
{
    return save(AdminAction::password(m_user, password), QStringLiteral("Password set"),
                std::nullopt);
}

QCoro::Task<void> AdminUserView::confirmed(Pending pending)
{
    const AdminAction action = pending == Pending::deletion ? AdminAction::deleteUser(m_user)
                                                            : AdminAction::signOut(m_user);
    return save(action, QStringLiteral("Done"), pending);
}

// The shared path of all actions. The reload runs whether or not the action succeeded.
QCoro::Task<void> AdminUserView::save(AdminAction action, QString done, std::optional<Pending> kind)
{
    const QPointer<AdminUserView> self(this);
    cancelConfirm();
    // run reports only success or failure, so the server's answer comes back through this object,
    // shared between the work and this coroutine.
    auto answer = std::make_shared<Answer>();
    const AdminPage::Work work = [action, done, kind, answer](VudiAPI& api,
                                                              Cancellation cancellation) {
        // A plain lambda that passes copies on to the coroutine. Were the lambda itself the
        // coroutine, its captures would not be kept in the frame.
        return sendAction(action, done, kind, answer, api, std::move(cancellation));
    };
    const bool succeeded = co_await m_page->run(work);
    if (!self)
        co_return;
    if (succeeded) {
        const Record person = answer->record.object(QLatin1String("user"));
        const QString id = QLatin1String("id");
        // An answer without this person, or about another, leaves the record and the fields alone.
        // When it matches, the password is cleared before reset so that listeners to changed see
        // it empty.
        if (person.text(id) == m_user.text(id)) {
            m_user = person;
            password.clear();
            reset();
        }
    }
    if (m_changed) {
        QCoro::Task<void> reloading = m_changed();
        co_await std::move(reloading);
    }
    // The object can also go away during the reload, hence the second check. deleted comes last,
    // so the list is already reloaded when the page leaves.
    if (self && succeeded && kind == Pending::deletion)
        Q_EMIT deleted();
}
