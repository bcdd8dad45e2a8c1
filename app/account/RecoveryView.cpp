/*
 * Holds the recovery form's fields and runs its two requests through one ScreenActivity, which
 * supplies the busy state and the status line. submit() checks that the form is ready and hands
 * send() to the activity; send() builds a client for the one request, awaits the answer and shows
 * its sentence. The public setters refuse input while busy, whereas the store functions behind
 * them do not, which lets send() clear fields during its own run.
 */
#include "app/account/RecoveryView.h"

#include "client/actions/SessionRequest.h"
#include "client/api/Origin.h"
#include "client/api/Record.h"
#include "client/api/VudiAPI.h"
#include "client/async/DeleteLater.h"
#include "client/text/TextRules.h"

namespace {

constexpr qsizetype shortestPassword = 10;

QString checkYourEmail()
{
    return QStringLiteral("Check your email.");
}

// The answer's own sentence, else the default one.
QString statusOf(const Record& answer)
{
    return answer.text(QStringLiteral("message"), checkYourEmail());
}

// Observers hear of a field only when its value changes.
template <typename T>
void assign(RecoveryView* owner, T& field, const T& value, void (RecoveryView::*changed)())
{
    if (field == value)
        return;
    field = value;
    Q_EMIT(owner->*changed)();
}

} // namespace

RecoveryView::RecoveryView(QString address, QString email, SessionConfiguration network,
                           QObject* parent)
    : QObject(parent), m_address(std::move(address)), m_email(std::move(email)),
      m_network(std::move(network))
{
    connect(&m_activity, &ScreenActivity::busyChanged, this, &RecoveryView::busyChanged);
    connect(&m_activity, &ScreenActivity::problemChanged, this, &RecoveryView::problemChanged);
    // message() is built from both the problem and the done line, so a change of either announces
    // it.
    connect(&m_activity, &ScreenActivity::problemChanged, this, &RecoveryView::messageChanged);
    connect(&m_activity, &ScreenActivity::doneChanged, this, &RecoveryView::messageChanged);
}

RecoveryView::~RecoveryView()
{
    // Ending the request ends its run at once; the sheet going away must not hear of that.
    m_activity.disconnect(this);
    m_ended.cancel();
}

void RecoveryView::setEmail(const QString& email)
{
    if (!busy())
        storeEmail(email);
}

void RecoveryView::setLink(const QString& link)
{
    if (!busy())
        storeLink(link);
}

void RecoveryView::setPassword(const QString& password)
{
    if (!busy())
        storePassword(password);
}

QString RecoveryView::message() const
{
    // A problem hides the done line, which may still hold the answer to an earlier request.
    return m_activity.problem().value_or(m_activity.done().value_or(QString()));
}

bool RecoveryView::canRequestLink() const
{
    return !busy() && !m_email.isEmpty();
}

bool RecoveryView::canReset() const
{
    // Counts graphemes, not UTF-16 units: nine letters and one emoji make 10 and pass, though the
    // string's size() is larger.
    return !busy() && !m_link.isEmpty() && TextRules::graphemeCount(m_password) >= shortestPassword;
}

QCoro::Task<void> RecoveryView::submit(bool reset)
{
    if (reset ? !canReset() : !canRequestLink())
        co_return;
    // The activity gets no done line of its own, because send() sets the server's sentence itself.
    const std::optional<QString> noDoneLine;
    const ScreenActivity::Work work = [this, reset] {
        return send(reset);
    };
    co_await m_activity.run(ScreenActivity::Keep::lines, noDoneLine, work);
}

QCoro::Task<void> RecoveryView::send(bool reset)
{
    const Origin origin(m_address);
    const LaterPtr<VudiAPI> api(new VudiAPI(origin, QString(), m_network));
    if (reset) {
        // The token is taken from the link before any request is made.
        const QString token = origin.resetToken(m_link);
        const Change resetPassword = SessionRequest::resetPassword(token, m_password);
        QCoro::Task<Record> request = resetPassword.send(*api, m_ended);
        const Record answer = co_await std::move(request);
        // Cleared only after the answer has arrived, so a failed reset keeps the link and password
        // for another try. The empty link also makes canReset() false from here on.
        storeLink(QString());
        storePassword(QString());
        setFinished(true);
        showStatus(statusOf(answer));
    } else {
        const Change forgotPassword = SessionRequest::forgotPassword(m_email);
        QCoro::Task<Record> request = forgotPassword.send(*api, m_ended);
        const Record answer = co_await std::move(request);
        showStatus(statusOf(answer));
    }
}

void RecoveryView::showStatus(const QString& status)
{
    // The done line goes first. If problem "A" hides an old done line "B", message() stays "A"
    // here and becomes the new status on the next line; the other order would announce "B" in
    // between.
    m_activity.setDone(status);
    m_activity.setProblem(std::nullopt);
}

void RecoveryView::storeEmail(const QString& email)
{
    assign(this, m_email, email, &RecoveryView::emailChanged);
}

void RecoveryView::storeLink(const QString& link)
{
    assign(this, m_link, link, &RecoveryView::linkChanged);
}

void RecoveryView::storePassword(const QString& password)
{
    assign(this, m_password, password, &RecoveryView::passwordChanged);
}

void RecoveryView::setFinished(bool finished)
{
    assign(this, m_finished, finished, &RecoveryView::finishedChanged);
}
