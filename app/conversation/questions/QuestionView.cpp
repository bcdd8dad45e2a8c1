/*
 * Turns an agent's question record into what a view shows, and the person's reaction into an
 * action on the open chat. The record decides the controls and the texts, while the typed answer
 * is the one thing that changes here. Yes or no, a chosen option, a typed answer and a
 * cancellation all go through respond, which adds the question's id; a take-over uses a path of
 * its own. Whether the controls are enabled is read from the open chat each time, and its busy
 * signal is passed on so that a view knows when to ask again.
 */
#include "app/conversation/questions/QuestionView.h"

#include "app/workspace/Alerts.h"
#include "app/workspace/OpenChat.h"
#include "client/actions/ChatRequest.h"
#include "client/async/TaskSlot.h"

QuestionView::QuestionView(OpenChat& openChat, Alerts& alerts, Record chat, Record question,
                           QObject* parent)
    : QObject(parent), m_openChat(openChat), m_alerts(alerts), m_chat(std::move(chat)),
      m_question(std::move(question))
{
    connect(&m_openChat, &OpenChat::changed, this, [this](OpenChat::Changes changes) {
        if (changes & OpenChat::Busy)
            Q_EMIT enabledChanged();
    });
}

QString QuestionView::title() const
{
    return m_question.text(QStringLiteral("title"), QStringLiteral("Question"));
}

QString QuestionView::message() const
{
    return m_question.text(QStringLiteral("message"));
}

QuestionView::Controls QuestionView::controls() const
{
    // Supervision is tested before the method, so a supervised question offers no answer controls
    // whatever kind it is.
    if (m_question.object(QStringLiteral("supervision")).text(QStringLiteral("state")) ==
        QLatin1String("supervisor"))
        return Controls::takeOver;
    const QString method = m_question.text(QStringLiteral("method"));
    if (method == QLatin1String("confirm"))
        return Controls::confirm;
    if (method == QLatin1String("select"))
        return Controls::select;
    // A missing or unknown method ends here too, so the person can still answer in free text.
    return Controls::typed;
}

QStringList QuestionView::options() const
{
    return m_question.strings(QStringLiteral("options"));
}

QString QuestionView::placeholder() const
{
    return m_question.text(QStringLiteral("placeholder"), QStringLiteral("Your answer"));
}

void QuestionView::setAnswer(QString answer)
{
    // Stopping on an equal answer ends the round trip with a text field that both feeds this
    // setter and listens to answerChanged.
    if (answer == m_answer)
        return;
    m_answer = std::move(answer);
    Q_EMIT answerChanged();
}

bool QuestionView::enabled() const
{
    return !m_openChat.busy();
}

bool QuestionView::canSubmit() const
{
    return enabled() && !m_answer.isEmpty();
}

void QuestionView::appear()
{
    setAnswer(m_question.text(QStringLiteral("prefill")));
}

void QuestionView::respond(QJsonObject pairs)
{
    // Inserting replaces an "id" that the caller may have put in the pairs, so the question's own
    // id wins.
    pairs.insert(QStringLiteral("id"), m_question.text(QStringLiteral("id")));
    runDetached(m_openChat.action(m_chat, QStringLiteral("ui-response"), std::move(pairs)),
                QStringLiteral("an answer to an agent question"));
}

void QuestionView::confirm(bool yes)
{
    respond({{QStringLiteral("confirmed"), yes}});
}

void QuestionView::choose(const QString& option)
{
    respond({{QStringLiteral("value"), option}});
}

void QuestionView::submit()
{
    // An empty answer is not sent, even when the call comes from somewhere other than the Submit
    // button.
    if (m_answer.isEmpty())
        return;
    respond({{QStringLiteral("value"), m_answer}});
}

void QuestionView::cancelQuestion()
{
    respond({{QStringLiteral("cancelled"), true}});
}

void QuestionView::takeOver()
{
    QString path;
    // Building the path can throw; the problem then goes to the alerts and no action is started.
    try {
        path = ChatRequest::takeQuestion(m_question.text(QStringLiteral("id")));
    } catch (...) {
        m_alerts.report(std::current_exception());
        return;
    }
    runDetached(m_openChat.action(m_chat, path, QJsonObject()),
                QStringLiteral("taking over an agent question"));
}
