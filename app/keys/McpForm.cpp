/*
 * Holds the draft of an MCP connection being added or edited, and saves it. save() runs send()
 * inside the activity: the draft is sent, the answer must name the saved connection, and unless
 * that signs in with OAuth a test request follows, whose result becomes a note. The opener's
 * callback is then awaited with the note, and the form asks to close. A failed save leaves the
 * form open, but a failed test does not.
 */
#include "app/keys/McpForm.h"

#include "app/kit/ErrorText.h"
#include "app/kit/IsAdministrator.h"
#include "client/actions/FinishMcpOAuth.h"
#include "client/actions/McpAction.h"
#include "client/api/VudiAPI.h"
#include "client/api/VudiError.h"
#include "client/async/TaskSlot.h"

#include <QPointer>

namespace {

VudiError unverified()
{
    return VudiError(QStringLiteral("The connection could not be verified."));
}

QString connectionKey()
{
    return QStringLiteral("connection");
}

// The connection the server says it saved; without an id the save cannot be trusted.
Record savedConnection(const Record& answer)
{
    const Record connection = answer.object(connectionKey());
    if (connection.text(QStringLiteral("id")).isEmpty())
        throw unverified();
    return connection;
}

bool signsIn(const Record& connection)
{
    return connection.text(QStringLiteral("auth")) == QLatin1String("oauth");
}

QString untested()
{
    return QStringLiteral("Saved, but the connection could not be tested: ");
}

// The note of a test that answered: none when the connection is connected.
std::optional<QString> testNote(const Record& result)
{
    const Record tested = result.object(connectionKey());
    if (tested.text(QStringLiteral("status")) == QLatin1String("connected"))
        return std::nullopt;
    // With the message "timed out" the note reads "Saved, but the connection test failed: timed
    // out"; with an empty message it ends in a full stop.
    const QString message = tested.text(QStringLiteral("message"));
    return QStringLiteral("Saved, but the connection test failed") +
           (message.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + message);
}

} // namespace

McpForm::McpForm(KeysRequest context, std::optional<Record> editing, Saved saved,
                 std::function<void()> close, QObject* parent)
    : QObject(parent), m_context(std::move(context)), m_editing(std::move(editing)),
      m_saved(std::move(saved)), m_close(std::move(close))
{
    // For a new connection the draft keeps its default values.
    if (m_editing)
        m_draft = McpDraft(*m_editing);
    connect(&m_activity, &ScreenActivity::busyChanged, this, &McpForm::changed);
    connect(&m_activity, &ScreenActivity::problemChanged, this, &McpForm::changed);
}

void McpForm::edit(const std::function<void(McpDraft&)>& change)
{
    // The change is tried on a copy, so that a draft that comes out equal, such as the same name
    // written again, emits no signal and causes no redraw.
    McpDraft draft = m_draft;
    change(draft);
    if (draft == m_draft)
        return;
    m_draft = std::move(draft);
    Q_EMIT changed();
}

QString McpForm::title() const
{
    return m_editing ? QStringLiteral("Edit connection") : QStringLiteral("Add a connection");
}

bool McpForm::warnsOfAddress() const
{
    // A new connection stops at the first test, which also guards the reads of m_editing after it.
    // With a changed address, saved headers alone are enough for the warning, even if there is no
    // saved secret.
    return m_editing && !m_draft.sameAddress(m_editing) &&
           (m_editing->flag(QStringLiteral("hasSecret")) ||
            m_editing->flag(QStringLiteral("hasHeaders")));
}

QString McpForm::tokenTitle() const
{
    // Worked out from the current draft on each call, so the wording can change while the person
    // edits.
    return keeps().secret ? QStringLiteral("Leave blank to keep the saved token")
                          : QStringLiteral("Bearer token");
}

QString McpForm::secretTitle() const
{
    return keeps().secret ? QStringLiteral("Leave blank to keep the saved secret")
                          : QStringLiteral("Client secret");
}

QString McpForm::headersPlaceholder() const
{
    return keeps().headers ? QStringLiteral("Leave blank to keep saved headers; {} clears them")
                           : QStringLiteral("{\"X-API-Key\": \"your-key\"}");
}

QString McpForm::callbackFooter() const
{
    return QStringLiteral("If your provider requires a registered client, use this callback: ") +
           m_context.api->origin().text() + mcpOAuthCallbackPath();
}

bool McpForm::offersLan() const
{
    return isAdministrator(m_context.account());
}

void McpForm::startSave()
{
    runDetached(save(), QStringLiteral("saving an MCP connection"));
}

QCoro::Task<void> McpForm::save()
{
    // A second press while the first save runs would create the connection twice.
    if (m_saving)
        co_return;
    m_saving = true;
    QPointer<McpForm> self(this);
    // Shared with send(), which writes the test's note into it. It belongs to neither the form nor
    // one frame, so it stays valid if the form is deleted during the request.
    const auto note = std::make_shared<std::optional<QString>>();
    const std::optional<QString> noDoneLine;
    const ScreenActivity::Work work = [this, note] {
        return send(note);
    };
    const ScreenActivity::Outcome outcome =
        co_await m_activity.run(ScreenActivity::Keep::nothing, noDoneLine, work);
    if (!self)
        co_return;
    // The form stays open with its draft, and clearing m_saving lets the person press again. After
    // a success the flag stays set, so a press while the opener is still reloading sends nothing.
    if (outcome.failure || m_activity.problem()) {
        m_saving = false;
        co_return;
    }
    // Copied because the form may be deleted while the opener's callback runs; nothing after this
    // wait reads a member.
    const Saved saved = m_saved;
    const std::function<void()> close = m_close;
    const std::optional<QString> written = *note;
    co_await saved(written);
    close();
}

QCoro::Task<void> McpForm::send(std::shared_ptr<std::optional<QString>> note)
{
    const Change request = m_draft.change(m_editing);
    const std::shared_ptr<VudiAPI> api = m_context.api;
    const Record answer = co_await request.send(*api);
    const Record connection = savedConnection(answer);
    if (signsIn(connection))
        co_return;
    // The connection is already saved here. An error that escaped would count as a failed save and
    // keep the form open, and another press would send the save again, so it becomes a note
    // instead.
    try {
        const Change test = McpAction::test().change(connection);
        const Record result = co_await test.send(*api);
        *note = testNote(result);
    } catch (const std::exception& error) {
        *note = untested() + errorText(error);
    }
}
