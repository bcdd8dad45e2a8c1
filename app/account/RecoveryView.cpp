#include "app/account/RecoveryView.h"

#include "app/account/FailureText.h"
#include "client/api/Origin.h"
#include "client/api/Record.h"
#include "client/api/VudiAPI.h"
#include "client/async/Cancelled.h"
#include "client/async/DeleteLater.h"
#include "client/text/TextRules.h"

namespace {

constexpr qsizetype shortestPassword = 10;

QString checkYourEmail()
{
    return QStringLiteral("Check your email.");
}

QString post()
{
    return QStringLiteral("POST");
}

QString forgotPasswordPath()
{
    return QStringLiteral("/api/auth/forgot-password");
}

QString resetPasswordPath()
{
    return QStringLiteral("/api/auth/reset-password");
}

QJsonObject forgotPasswordBody(const QString& email)
{
    return {{QStringLiteral("email"), TextRules::trimmed(email)}};
}

QJsonObject resetPasswordBody(const QString& token, const QString& password)
{
    return {{QStringLiteral("token"), token}, {QStringLiteral("password"), password}};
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
{}

RecoveryView::~RecoveryView()
{
    m_ended.cancel();
}

void RecoveryView::setEmail(const QString& email)
{
    if (!m_busy)
        storeEmail(email);
}

void RecoveryView::setLink(const QString& link)
{
    if (!m_busy)
        storeLink(link);
}

void RecoveryView::setPassword(const QString& password)
{
    if (!m_busy)
        storePassword(password);
}

bool RecoveryView::canRequestLink() const
{
    return !m_busy && !m_email.isEmpty();
}

bool RecoveryView::canReset() const
{
    return !m_busy && !m_link.isEmpty() && TextRules::graphemeCount(m_password) >= shortestPassword;
}

QCoro::Task<void> RecoveryView::submit(bool reset)
{
    if (reset ? !canReset() : !canRequestLink())
        co_return;
    setBusy(true);
    try {
        const Origin origin(m_address);
        const LaterPtr<VudiAPI> api(new VudiAPI(origin, QString(), m_network));
        const QueryItems noQuery;
        if (reset) {
            const QString token = origin.resetToken(m_link);
            const QJsonObject body = resetPasswordBody(token, m_password);
            QCoro::Task<Record> request =
                api->call(resetPasswordPath(), post(), body, noQuery, m_ended);
            const Record answer = co_await std::move(request);
            storeLink(QString());
            storePassword(QString());
            setFinished(true);
            setMessage(statusOf(answer));
        } else {
            const QJsonObject body = forgotPasswordBody(m_email);
            QCoro::Task<Record> request =
                api->call(forgotPasswordPath(), post(), body, noQuery, m_ended);
            const Record answer = co_await std::move(request);
            setMessage(statusOf(answer));
        }
    } catch (const Cancelled&) {
        // The sheet is gone; nothing of it may be touched.
        co_return;
    } catch (const std::exception& error) {
        setMessage(failureText(error));
    }
    setBusy(false);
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

void RecoveryView::setBusy(bool busy)
{
    assign(this, m_busy, busy, &RecoveryView::busyChanged);
}

void RecoveryView::setMessage(const QString& message)
{
    assign(this, m_message, message, &RecoveryView::messageChanged);
}

void RecoveryView::setFinished(bool finished)
{
    assign(this, m_finished, finished, &RecoveryView::finishedChanged);
}
