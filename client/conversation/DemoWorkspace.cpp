/*
 * Fills a workspace with two sample code-review sessions and answers what is typed into them from
 * fixed texts. The constructor adds the samples and startSession() puts an empty session in front
 * of them. send() takes the draft of one session, picks a reply through answer() and appends both
 * messages. Samples carry a change from which their replies are drawn; a started session has none
 * and gets a hint to open a sample instead.
 */
#include "client/conversation/DemoWorkspace.h"

#include "client/text/TextRules.h"

#include <QRegularExpression>
#include <algorithm>

using VelquarinClient::Message;
using VelquarinClient::Session;

namespace {

// Builds a session that already holds one exchange: the request as the user's message and the
// change's explanation as the assistant's reply. The same explanation comes back later as the
// default answer.
Session sample(const QString& title, const QString& branch, const VodaChange& change,
               const QString& request)
{
    return Session{QUuid::createUuid(),
                   title,
                   branch,
                   change,
                   {Message{QUuid::createUuid(), Message::Author::user, request},
                    Message{QUuid::createUuid(), Message::Author::assistant, change.explanation}},
                   {}};
}

QString oneLineTitle(const QString& text)
{
    // The Unicode option makes \s match spaces beyond ASCII as well, such as the em space. Line
    // breaks match too, so "Fix\n\nthe map" becomes "Fix the map".
    static const QRegularExpression blanks(QStringLiteral("\\s+"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    QString line = text;
    line.replace(blanks, QStringLiteral(" "));
    // Shortened after the blanks are collapsed, so that a run of them does not use up the title's
    // length.
    return TextRules::graphemePrefix(line, DemoWorkspace::titleLength);
}

QString answer(const Session& session, const QString& text)
{
    if (!session.change)
        return QStringLiteral("This session is local. Open a sample change to explore a code "
                              "review and try a test suggestion.");
    // A substring search that ignores case: "TEST it" and "Any testing tips?" both bring up the
    // test suggestion, and other text gets the explanation.
    return text.toLower().contains(QLatin1String("test")) ? session.change->test
                                                          : session.change->explanation;
}

} // namespace

DemoWorkspace::DemoWorkspace() : m_name(QStringLiteral("Trail Notes"))
{
    // The figures in this sample belong together: a walk of 2,000 meters divided by 100 gives the
    // 20 km of the request, and divided by 1,000 the right 2 km. Change them together.
    sessions.append(sample(
        QStringLiteral("Fix route distance"), QStringLiteral("fix/distance"),
        VodaChange{QStringLiteral("Distance.swift"), QStringLiteral("let km = meters / 100"),
                   QStringLiteral("let km = meters / 1_000"),
                   QStringLiteral("The route summary divides meters by 100. One kilometer is "
                                  "1,000 meters, so the old result was ten times too large."),
                   QStringLiteral("Pass 1,500 meters to the formatter and check for 1.5 km. "
                                  "Include zero and a route shorter than a kilometer.")},
        QStringLiteral("A 2 km walk shows up as 20 km. Can you spot the bug?")));
    sessions.append(sample(
        QStringLiteral("Show newest notes first"), QStringLiteral("feat/journal"),
        VodaChange{QStringLiteral("Journal.swift"),
                   QStringLiteral("notes.sorted { $0.date < $1.date }"),
                   QStringLiteral("notes.sorted { $0.date > $1.date }"),
                   QStringLiteral("The comparison now puts the most recent date first. The "
                                  "original notes stay in their previous order."),
                   QStringLiteral("Create notes one day apart. Insert the newer note last and "
                                  "check that it appears first in the journal.")},
        QStringLiteral("Put the latest trail notes at the top of the journal.")));
}

QUuid DemoWorkspace::startSession()
{
    const QUuid id = QUuid::createUuid();
    // Prepending moves the existing sessions down by one, so refer to the new one by the returned
    // id and not by a position. Having no change and no messages, it gets the hint as its reply
    // and its title from the first message.
    sessions.prepend(
        Session{id, QStringLiteral("New session"), QStringLiteral("main"), std::nullopt, {}, {}});
    return id;
}

// Returns false and changes nothing when no session has this id or its draft is blank. Otherwise
// the draft becomes a user message with the reply right behind it, both added before the call
// returns.
bool DemoWorkspace::send(const QUuid& id)
{
    const auto session = std::find_if(sessions.begin(), sessions.end(),
                                      [&](const Session& candidate) { return candidate.id == id; });
    if (session == sessions.end())
        return false;
    const QString text = TextRules::trimmed(session->draft);
    if (text.isEmpty())
        return false;
    // Only the first message names a session, so this check must come before the appends below.
    // The samples start with two messages and keep their titles.
    if (session->messages.isEmpty())
        session->title = oneLineTitle(text);
    const QString reply = answer(*session, text);
    // The trimmed text is held in its own string, so the draft can be emptied before the message
    // is made.
    session->draft.clear();
    session->messages.append(Message{QUuid::createUuid(), Message::Author::user, text});
    session->messages.append(Message{QUuid::createUuid(), Message::Author::assistant, reply});
    return true;
}
