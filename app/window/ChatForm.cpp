/*
 * Backs one form that creates a project, creates a chat or edits a chat's settings; mode() tells
 * which, and the titles, visible rows and request body follow from it. Setters change the draft
 * and emit changed(). confirm() goes through move() to save(), which runs send() under m_activity
 * and hands the resulting record to the opener's callback. In settings, a changed project stops at
 * the m_confirmMove question first. Models, defaults and projects come from the shared ChatList,
 * whose updates also raise changed().
 */
#include "app/window/ChatForm.h"

#include "app/workspace/Alerts.h"
#include "app/workspace/ChatList.h"
#include "client/actions/ChatRequest.h"
#include "client/actions/ProjectRequest.h"
#include "client/api/VudiAPI.h"
#include "client/api/VudiError.h"

#include <QPointer>
#include <QRegularExpression>

namespace {

QString text(const Record& record, const char* key)
{
    return record.text(QString::fromLatin1(key));
}

// Each word's first letter upper-case, the rest lower-case.
QString capitalised(const QString& level)
{
    // Lowering everything first means the loop only has to raise letters. "VERY high" becomes
    // "Very High", but "x-high" becomes "X-high", because only white space starts a new word.
    QString shown = level.toLower();
    bool wordStart = true;
    for (QChar& character : shown) {
        if (character.isSpace()) {
            wordStart = true;
        } else if (wordStart) {
            character = character.toUpper();
            wordStart = false;
        }
    }
    return shown;
}

QString readOnly()
{
    return QStringLiteral("This conversation is now read-only.");
}

QString key(const char* name)
{
    return QString::fromLatin1(name);
}

} // namespace

ChatForm::ChatForm(VudiAPI& api, const Record& account, ChatList& chatList, Alerts& alerts,
                   std::optional<QString> projectID, std::optional<Record> chat, bool createProject,
                   Done done, QObject* parent)
    : QObject(parent), m_api(api), m_account(account), m_chatList(chatList), m_alerts(&alerts),
      m_projectID(std::move(projectID)), m_chat(std::move(chat)), m_createProject(createProject),
      m_done(std::move(done))
{
    // An empty project stands for Personal throughout the form.
    m_project = m_projectID.value_or(QString());
    if (mode() == Mode::settings) {
        m_rurur = m_chat->flag(key("rurur"));
        m_name = text(*m_chat, "title");
        m_model = text(*m_chat, "model");
        m_memory = m_chat->flag(key("memoryEnabled"));
        m_thinking = text(*m_chat, "thinking");
    } else {
        m_rurur = m_account.flag(key("defaultRurur"));
        m_mode = m_account.text(key("defaultMode"), QStringLiteral("chat"));
        m_engine = m_account.text(key("defaultHarness"), QStringLiteral("pi"));
    }
    // Only the lists that feed the form's choices matter here. The chats themselves are read when
    // settings are sent, in checkWritable().
    connect(&m_chatList, &ChatList::changed, this, [this](ChatList::Changes changes) {
        if (changes &
            (ChatList::Models | ChatList::VodaModels | ChatList::Defaults | ChatList::Projects))
            Q_EMIT changed();
    });
    connect(&m_activity, &ScreenActivity::busyChanged, this, &ChatForm::busyChanged);
    connect(&m_activity, &ScreenActivity::busyChanged, this, &ChatForm::changed);
    connect(&m_activity, &ScreenActivity::problemChanged, this, &ChatForm::changed);
}

ChatForm::Mode ChatForm::mode() const
{
    // Creating a project wins even if a chat was given. Mode::settings is returned only with a
    // chat present, which is why code for that mode reads m_chat without a check.
    if (m_createProject)
        return Mode::newProject;
    return m_chat ? Mode::settings : Mode::newChat;
}

QString ChatForm::title() const
{
    switch (mode()) {
    case Mode::newProject:
        return QStringLiteral("New project");
    case Mode::settings:
        return QStringLiteral("Chat settings");
    case Mode::newChat:
        break;
    }
    return QStringLiteral("New chat");
}

QString ChatForm::confirmTitle() const
{
    return mode() == Mode::settings ? QStringLiteral("Save") : QStringLiteral("Create");
}

bool ChatForm::canConfirm() const
{
    if (busy())
        return false;
    // Only a new project needs a name, and one made of spaces does not count.
    return mode() != Mode::newProject || !m_name.trimmed().isEmpty();
}

bool ChatForm::vodaChat() const
{
    return m_chat && m_chat->isVoda();
}

void ChatForm::setName(const QString& name)
{
    // As in the other setters, an unchanged value emits nothing, so a view that writes back what
    // it has just been shown does not start a loop.
    if (m_name == name)
        return;
    m_name = name;
    Q_EMIT changed();
}

void ChatForm::setChatMode(const QString& mode)
{
    if (m_mode == mode)
        return;
    m_mode = mode;
    Q_EMIT changed();
}

void ChatForm::setEngine(const QString& engine)
{
    if (m_engine == engine)
        return;
    m_engine = engine;
    Q_EMIT changed();
}

void ChatForm::setModel(const QString& model)
{
    if (m_model == model)
        return;
    m_model = model;
    // Thinking levels belong to a model, so a choice does not carry over to another one. If the
    // chat was saved with model A and "high", picking B clears the level and picking A again
    // brings "high" back.
    m_thinking = m_chat && model == text(*m_chat, "model") ? text(*m_chat, "thinking") : QString();
    Q_EMIT changed();
}

void ChatForm::setThinking(const QString& thinking)
{
    if (m_thinking == thinking)
        return;
    m_thinking = thinking;
    Q_EMIT changed();
}

void ChatForm::setMemory(bool memory)
{
    if (m_memory == memory)
        return;
    m_memory = memory;
    Q_EMIT changed();
}

void ChatForm::setRurur(bool rurur)
{
    if (m_rurur == rurur)
        return;
    m_rurur = rurur;
    Q_EMIT changed();
}

void ChatForm::setProject(const QString& project)
{
    if (m_project == project)
        return;
    m_project = project;
    Q_EMIT changed();
}

void ChatForm::setConfirmMove(bool confirmMove)
{
    if (m_confirmMove == confirmMove)
        return;
    m_confirmMove = confirmMove;
    Q_EMIT changed();
}

QList<Record> ChatForm::options() const
{
    return vodaChat() ? m_chatList.vodaModels() : m_chatList.models();
}

std::optional<Record> ChatForm::selectedModel() const
{
    // With no model chosen, the default for the current chat mode is looked up instead. If the
    // list lacks the target, the result is empty and thinkingChoices() offers just "Default".
    const QString target = m_model.isEmpty() ? m_chatList.defaults().text(m_mode) : m_model;
    for (const Record& model : options())
        if (model.id() == target)
            return model;
    return std::nullopt;
}

QList<ChatForm::Choice> ChatForm::projectChoices() const
{
    QList<Choice> choices{{QStringLiteral("Personal"), QString()}};
    for (const Record& project : m_chatList.projects())
        choices.append({text(project, "name"), project.id()});
    return choices;
}

QList<ChatForm::Choice> ChatForm::modelChoices() const
{
    QList<Choice> choices;
    // The empty id means no explicit model, and chatBody() then leaves the key out.
    if (mode() == Mode::newChat)
        choices.append({QStringLiteral("Account default"), QString()});
    for (const Record& model : options())
        choices.append({model.text(key("label"), model.id()), model.id()});
    return choices;
}

QList<ChatForm::Choice> ChatForm::thinkingChoices() const
{
    QList<Choice> choices{{QStringLiteral("Default"), QString()}};
    if (const std::optional<Record> model = selectedModel())
        for (const QString& level : model->strings(key("thinkingLevels")))
            choices.append({capitalised(level), level});
    return choices;
}

bool ChatForm::showsProject() const
{
    return mode() == Mode::newChat || (mode() == Mode::settings && !vodaChat());
}

bool ChatForm::showsMemory() const
{
    return showsProject();
}

bool ChatForm::showsRurur() const
{
    switch (mode()) {
    case Mode::newChat:
        // The presence of the key decides, not its value: an account whose default is false still
        // gets the switch. chatBody() tests the same key before sending the value.
        return m_account.fields().contains(key("defaultRurur"));
    case Mode::settings:
        return m_chat->flag(key("rururAvailable"));
    case Mode::newProject:
        break;
    }
    return false;
}

bool ChatForm::showsRururUpdate() const
{
    // This follows the draft value, so switching it off in the form hides the update at once.
    return mode() == Mode::settings && showsRurur() && m_rurur &&
           m_chat->flag(key("rururNeedsUpdate"));
}

// A new chat sends its mode, engine and memory choice outright, while settings send differences
// from the saved chat. Renaming "Plan" to "Plan B" and touching nothing else gives a body with
// just the title.
QJsonObject ChatForm::chatBody() const
{
    QJsonObject body;
    const Record chat = m_chat.value_or(Record());
    const bool settings = mode() == Mode::settings;
    if (!settings) {
        body.insert(key("mode"), m_mode);
        body.insert(key("harness"), m_engine);
        if (m_account.fields().contains(key("defaultRurur")))
            body.insert(key("rurur"), m_rurur);
    } else {
        if (m_name != text(chat, "title"))
            body.insert(key("title"), m_name);
        if (chat.flag(key("rururAvailable")) && m_rurur != chat.flag(key("rurur")))
            body.insert(key("rurur"), m_rurur);
    }
    // Moving to Personal is written as an explicit null, since in settings a missing key stands
    // for an unchanged value.
    if (m_project != text(chat, "projectId"))
        body.insert(key("projectId"),
                    m_project.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(m_project));
    if (!m_model.isEmpty() && (!settings || m_model != text(chat, "model")))
        body.insert(key("model"), m_model);
    if (!m_thinking.isEmpty() && (!settings || m_thinking != text(chat, "thinking")))
        body.insert(key("thinking"), m_thinking);
    if (!settings)
        body.insert(key("memoryEnabled"), m_memory);
    else if (!chat.isVoda() && m_memory != chat.flag(key("memoryEnabled")))
        body.insert(key("memoryEnabled"), m_memory);
    return body;
}

void ChatForm::cancel()
{
    if (busy())
        return;
    m_done(std::nullopt);
}

void ChatForm::confirm()
{
    if (!canConfirm())
        return;
    // Nothing is sent yet on this path; the form waits for move() to be called once the question
    // is answered.
    if (mode() == Mode::settings && m_project != text(*m_chat, "projectId")) {
        setConfirmMove(true);
        return;
    }
    move();
}

void ChatForm::move()
{
    setConfirmMove(false);
    // The form may have become busy while the question was open, so the check is made again.
    if (!canConfirm())
        return;
    runDetached(save(), QStringLiteral("Saving the chat form"));
}

void ChatForm::checkWritable() const
{
    // A chat passes only if it is listed, not managed and under this account's control. Leaving
    // the loop in any other way, including not finding the chat, ends in the throw.
    for (const Record& listed : m_chatList.chats())
        if (listed.id() == m_chat->id()) {
            if (listed.managed() || !m_chatList.canControl(listed))
                break;
            return;
        }
    throw VudiError(readOnly());
}

QCoro::Task<void> ChatForm::save()
{
    // The form may be deleted during the wait below, so the code after it uses only these locals
    // and the outcome. The result also lives in this coroutine, where send() fills it through the
    // reference captured by the work.
    QPointer<ChatForm> self(this);
    const QPointer<Alerts> alerts = m_alerts;
    const Done done = m_done;
    std::optional<Record> result;
    const std::optional<QString> noDoneLine;
    const ScreenActivity::Work work = [this, &result] {
        return send(result);
    };
    const ScreenActivity::Outcome outcome =
        co_await m_activity.run(ScreenActivity::Keep::lines, noDoneLine, work);
    // The opener hears of the answer once the form is no longer busy, even when it has gone.
    if (!outcome.failure) {
        // An answer without the expected record leaves the callback uncalled.
        if (result)
            done(result);
        co_return;
    }
    // A failure is reported only while both the form and the alerts still exist.
    if (self && alerts)
        alerts->report(outcome.failure);
}

QCoro::Task<void> ChatForm::send(std::optional<Record>& result)
{
    Record answer;
    switch (mode()) {
    case Mode::newProject: {
        const Change request = ProjectRequest::create(m_name);
        answer = co_await request.send(m_api);
        result = answer.object(key("project"));
        break;
    }
    case Mode::settings: {
        // Checked right before sending, because the chat list may have changed since the form
        // opened; the throw comes before a request is built.
        checkWritable();
        const QJsonObject body = chatBody();
        const Change request = ChatRequest::modify(m_chat->id(), body);
        answer = co_await request.send(m_api);
        result = answer.object(key("chat"));
        break;
    }
    case Mode::newChat: {
        const QJsonObject body = chatBody();
        const Change request = ChatRequest::create(body);
        answer = co_await request.send(m_api);
        result = answer.object(key("chat"));
        break;
    }
    }
}
