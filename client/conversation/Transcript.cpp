/*
 * Merges two sources into one chat list: stored pages, which fill m_history, and live run events,
 * which fill m_live. A change to either marks the merged list stale, and the next posts() rebuilds
 * it and settles the failed visual blocks. Streamed words take a shorter path: they are patched
 * into the built list, so a screen can redraw from changedFrom() on. Two stamps carry this, a
 * lineage for the list as a whole and a revision for streamed text within it. Code that changes an
 * entry must therefore end in changedWhole() or patchStreamedText().
 */
#include "client/conversation/Transcript.h"

#include "client/api/JsonInteger.h"
#include "client/text/TextRules.h"

#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <limits>

namespace {

bool shown(const Post& post)
{
    // Hidden posts are dropped before they are stored, so the later steps never meet them.
    return !post.role.isEmpty() && post.role != QLatin1String("system");
}

void replaceOrAppend(QList<Post>& posts, const Post& post)
{
    // A replaced post keeps its place in the list; only an unknown id goes to the end.
    for (qsizetype i = 0; i < posts.size(); ++i) {
        if (posts.at(i).id() == post.id()) {
            posts[i] = post;
            return;
        }
    }
    posts.append(post);
}

// A tool-result entry's id is "tool:" followed by its call id.
QString callId(const Post& post)
{
    // Five characters are the length of "tool:", so "tool:abc" gives "abc".
    return post.id().mid(5);
}

void removeQuestions(QList<Record>& questions, const QString& id)
{
    questions.removeIf([&](const Record& question) { return question.id() == id; });
}

} // namespace

// The largest qsizetype in m_touchedFrom means that nothing has been streamed into yet, so the
// first std::min with a real index wins.
Transcript::Transcript()
    : m_lineage(nextStamp()), m_revision(m_lineage),
      m_touchedFrom(std::numeric_limits<qsizetype>::max())
{}

// The copy takes a new stamp instead of the other's lineage. Both may change separately from here
// on, and with a shared lineage a version seen from one could be mistaken for a state of the
// other. The defaulted moves keep the lineage, as the content goes along with it.
Transcript::Transcript(const Transcript& other)
    : m_history(other.m_history), m_live(other.m_live), m_before(other.m_before),
      m_questions(other.m_questions), m_running(other.m_running), m_activity(other.m_activity),
      m_streamingID(other.m_streamingID), m_answered(other.m_answered), m_parts(other.m_parts),
      m_calls(other.m_calls), m_posts(other.m_posts), m_postsStale(other.m_postsStale),
      m_lineage(nextStamp()), m_revision(m_lineage),
      m_touchedFrom(std::numeric_limits<qsizetype>::max())
{}

Transcript& Transcript::operator=(const Transcript& other)
{
    // The temporary gets its fresh lineage from the copy constructor and is then moved in.
    // Assigning an object to itself changes nothing, so its lineage stays valid.
    if (this != &other)
        *this = Transcript(other);
    return *this;
}

quint64 Transcript::nextStamp()
{
    // One counter serves all transcripts, so no two lineages are alike. The first stamp is 1,
    // which leaves the 0 of a default Version matching no transcript: a screen that has drawn
    // nothing starts at entry 0. The atomic keeps stamps distinct across threads.
    static std::atomic<quint64> last{0};
    return ++last;
}

void Transcript::changedWhole()
{
    // A new lineage makes every version handed out before answer 0 in changedFrom(), so the index
    // of the old lineage's streamed entry is no longer needed.
    m_lineage = m_revision = nextStamp();
    m_touchedFrom = std::numeric_limits<qsizetype>::max();
    m_postsStale = true;
}

qsizetype Transcript::changedFrom(const Version& seen) const
{
    if (seen.lineage != m_lineage)
        return 0;
    const qsizetype size = posts().size();
    if (seen.revision == m_revision)
        return size;
    // The index covers the whole lineage, not just the time since `seen`, so it may name an
    // earlier entry than needed but not a later one. With 10 entries and text streamed into the
    // last, the answer is 9; with an equal revision it is 10.
    return std::min(m_touchedFrom, size);
}

const QList<Post>& Transcript::posts() const
{
    // The list is cached in mutable members, so this const method writes on its first call after a
    // change. The returned reference shows later changes too; a caller that needs the old state
    // must copy the list.
    if (!m_postsStale)
        return m_posts;
    if (m_live.isEmpty()) {
        // The history is the whole list then; shared rather than copied, a long chat is held once.
        m_posts = settleVisuals(m_history);
        m_postsStale = false;
        return m_posts;
    }
    QSet<QString> liveIds;
    liveIds.reserve(m_live.size());
    for (const Post& post : m_live)
        liveIds.insert(post.id());

    QList<Post> merged;
    merged.reserve(m_history.size() + m_live.size());
    // A history entry that is also live gives up its place, and the live one appears at the end:
    // history a, b, c with live b, d gives a, c, b, d.
    for (const Post& post : m_history) {
        if (!liveIds.contains(post.id()))
            merged.append(post);
    }
    merged.append(m_live);
    m_posts = settleVisuals(std::move(merged));
    m_postsStale = false;
    return m_posts;
}

QStringList Transcript::matches(const QString& search) const
{
    // Trimming comes first, so a search of spaces alone returns no ids instead of comparing a
    // blank with each post.
    const QString needle = TextRules::trimmed(search);
    if (needle.isEmpty())
        return {};
    QStringList ids;
    for (const Post& post : posts()) {
        if (TextRules::containsFolded(post.text, needle) ||
            TextRules::containsFolded(post.tool, needle))
            ids.append(post.id());
    }
    return ids;
}

void Transcript::page(const Record& answer, bool older, bool acceptState)
{
    const QList<Record> items = answer.records(QStringLiteral("messages"));
    QList<Post> taken;
    taken.reserve(items.size());
    // Within one page the first entry of an id wins and later ones are skipped.
    QSet<QString> takenIds;
    for (const Record& item : items) {
        const Post post(item.object(QStringLiteral("message")),
                        item.text(QStringLiteral("entryId")));
        if (!shown(post) || takenIds.contains(post.id()))
            continue;
        takenIds.insert(post.id());
        taken.append(post);
    }

    if (older) {
        // The older page goes in front, and where both hold an id the page's entry stays: page 1,
        // 2, 3 with history 3, 4 gives 1, 2, 3, 4.
        for (const Post& post : std::as_const(m_history)) {
            if (!takenIds.contains(post.id()))
                taken.append(post);
        }
        m_history = std::move(taken);
    } else {
        m_history = std::move(taken);
        if (acceptState) {
            setRunState(answer.object(QStringLiteral("run")));
            // Once the run is over, the fresh page alone makes up the list. While it runs, or when
            // the state is not accepted, the live entries stay and go on covering those of the
            // page.
            if (!m_running)
                clearLive();
        }
    }

    const QJsonValue hasOlder = answer.fields().value(QStringLiteral("older"));
    // The cursor comes from the page's first raw item, not from the first one kept. That item may
    // be a hidden system message, and paging must still continue before it. An empty page ends the
    // paging even if it claims there is more.
    if (hasOlder.isBool() && hasOlder.toBool() && !items.isEmpty())
        m_before = items.first().text(QStringLiteral("entryId"));
    else
        m_before.reset();
    changedWhole();
}

void Transcript::frame(const Record& frame)
{
    const QString type = frame.text(QStringLiteral("type"));
    if (type == QLatin1String("run.snapshot")) {
        // The snapshot replaces what the live feed built so far. The run state must be set before
        // the events are replayed, because they update the activity and would otherwise be
        // overwritten.
        clearLive();
        setRunState(frame.object(QStringLiteral("run")));
        for (const Record& event : frame.records(QStringLiteral("events")))
            apply(event);
        // Needed even when the snapshot has no events, since the live entries were cleared above.
        changedWhole();
    } else if (type == QLatin1String("run.state")) {
        // Run state and questions are not part of posts(), so this branch and the two for
        // questions leave the version alone.
        setRunState(frame.object(QStringLiteral("run")));
    } else if (type == QLatin1String("pi")) {
        apply(frame.object(QStringLiteral("event")));
    } else if (type == QLatin1String("ui.request")) {
        // A repeated request replaces the pending one and moves to the end.
        const Record request = frame.object(QStringLiteral("request"));
        removeQuestions(m_questions, request.id());
        m_questions.append(request);
    } else if (type == QLatin1String("ui.resolved")) {
        removeQuestions(m_questions, frame.id());
    }
}

void Transcript::apply(const Record& event)
{
    const QString type = event.text(QStringLiteral("type"));
    if (type == QLatin1String("message_start")) {
        Post post(event.object(QStringLiteral("message")), TextRules::newUuid());
        if (post.role == QLatin1String("assistant")) {
            // Parts left from the previous answer would otherwise run into this one. The text
            // starts empty because each update rebuilds it from m_parts alone.
            m_parts.clear();
            m_streamingID = post.id();
            post.text.clear();
        }
        if (shown(post))
            replaceOrAppend(m_live, post);
        changedWhole();
    } else if (type == QLatin1String("message_update")) {
        const Record inner = event.object(QStringLiteral("assistantMessageEvent"));
        // A message can have several content blocks, each collected under its own index. An update
        // without a usable index counts as block 0.
        const qint64 index =
            jsonInteger(inner.fields().value(QStringLiteral("contentIndex"))).value_or(0);
        const QString kind = inner.text(QStringLiteral("type"));
        if (kind == QLatin1String("text_delta"))
            m_parts[index] += inner.text(QStringLiteral("delta"));
        else if (kind == QLatin1String("text_end"))
            m_parts[index] = inner.text(QStringLiteral("content"), m_parts.value(index));
        else if (kind == QLatin1String("toolcall_start"))
            m_activity = inner.text(QStringLiteral("toolName"), QStringLiteral("Using a tool"));
        else if (kind == QLatin1String("thinking_start"))
            m_activity = QStringLiteral("Thinking");
        else
            return;
        rebuildStreamingText();
    } else if (type == QLatin1String("message_end")) {
        const Post post(event.object(QStringLiteral("message")), TextRules::newUuid());
        const bool assistant = post.role == QLatin1String("assistant");
        // Must run before m_streamingID is reset below, as that id finds the streamed entry. Other
        // roles pass no id, so a message that is not from the assistant cannot take the streamed
        // entry's place.
        upsert(post, assistant ? m_streamingID : std::nullopt);
        if (assistant) {
            m_streamingID.reset();
            if (shown(post))
                m_answered = post.id();
        }
        changedWhole();
    } else if (type == QLatin1String("tool_execution_start") ||
               type == QLatin1String("tool_execution_update")) {
        applyToolEvent(event, false);
        changedWhole();
    } else if (type == QLatin1String("tool_execution_end")) {
        applyToolEvent(event, true);
        changedWhole();
    }
}

void Transcript::applyToolEvent(const Record& event, bool finished)
{
    // Start, update and end of one call share its call id and thus one entry id, so each event
    // replaces the entry of the one before. The output is taken whole from the event, not added to
    // the earlier output.
    const QString call = event.text(QStringLiteral("toolCallId"));
    // Later events of a call often omit the name; keep the one seen first.
    const QString name =
        event.text(QStringLiteral("toolName"), m_calls.value(call, QStringLiteral("Tool")));
    m_calls.insert(call, name);

    Record result;
    if (finished) {
        m_activity = QStringLiteral("Working");
        result = event.object(QStringLiteral("result"));
    } else {
        m_activity = name;
        result = event.object(QStringLiteral("partialResult"));
    }
    const QJsonValue isError = event.fields().value(QStringLiteral("isError"));
    const Record message = result.merging({
        {QStringLiteral("role"), QStringLiteral("toolResult")},
        {QStringLiteral("toolName"), name},
        {QStringLiteral("toolCallId"), call},
        {QStringLiteral("isError"), isError.isBool() && isError.toBool()},
    });
    replaceOrAppend(m_live, Post(message, TextRules::newUuid()));
}

void Transcript::upsert(const Post& post, const std::optional<QString>& replacing)
{
    if (!shown(post))
        return;
    // The streamed entry got its id at message_start; the final message may carry another.
    for (qsizetype i = 0; i < m_live.size(); ++i) {
        // Matching either id keeps the answer from showing twice, once as streamed and once as
        // final. If neither is found, as when the start was missed, the message is appended.
        const QString& id = m_live.at(i).id();
        if (id == post.id() || (replacing && id == *replacing)) {
            m_live[i] = post;
            return;
        }
    }
    m_live.append(post);
}

void Transcript::setRunState(const Record& run)
{
    const QJsonValue running = run.fields().value(QStringLiteral("running"));
    // Anything but a true boolean counts as not running. The activity is then emptied, and the
    // pending questions are replaced by those of this state.
    m_running = running.isBool() && running.toBool();
    m_questions = run.records(QStringLiteral("pendingUi"));
    m_activity =
        m_running ? run.text(QStringLiteral("phase"), QStringLiteral("Working")) : QString();
}

void Transcript::clearLive()
{
    // Leaves the stamps alone, so the caller has to follow with changedWhole(). m_answered is
    // kept, because the answer it names outlives the run's live entries.
    m_live.clear();
    m_parts.clear();
    m_calls.clear();
    m_streamingID.reset();
}

void Transcript::rebuildStreamingText()
{
    if (!m_streamingID)
        return;
    for (qsizetype i = m_live.size() - 1; i >= 0; --i) {
        if (m_live.at(i).id() == *m_streamingID) {
            // QMap yields its values by ascending index, whatever order the updates came in.
            // Blocks without text leave no gap: parts 0 "a" and 2 "b" become "a", a line break and
            // "b".
            m_live[i].text = QStringList(m_parts.values()).join(QLatin1Char('\n'));
            patchStreamedText(m_live.at(i));
            return;
        }
    }
}

void Transcript::patchStreamedText(const Post& streamed)
{
    // Only the text changed: what settles the visual blocks is untouched.
    if (!m_postsStale) {
        for (qsizetype i = m_posts.size() - 1; i >= 0; --i) {
            if (m_posts.at(i).id() == streamed.id()) {
                // m_live already has the new text, so a later rebuild gives the same result as
                // this patch. The lineage stays and only the revision moves, which lets
                // changedFrom() name this entry instead of 0.
                m_posts[i].text = streamed.text;
                m_revision = nextStamp();
                m_touchedFrom = std::min(m_touchedFrom, i);
                return;
            }
        }
    }
    // There is no current list to patch, or the entry is not in it, so the next posts() builds it
    // anew.
    changedWhole();
}

QList<Post> Transcript::settleVisuals(QList<Post> posts)
{
    QSet<QString> failed;
    // std::as_const keeps the loop from detaching the list. With no failure it is returned still
    // sharing its data with the caller's list.
    for (const Post& post : std::as_const(posts)) {
        if (post.role == QLatin1String("toolResult") && post.failed)
            failed.insert(callId(post));
    }
    // Only failed blocks settle or hide anything.
    if (failed.isEmpty())
        return posts;

    // A failed block's error entry stays until the assistant shows a working block after it,
    // before the person speaks again.
    QStringList pending;
    QSet<QString> settled;
    for (const Post& post : std::as_const(posts)) {
        if (post.role == QLatin1String("user")) {
            pending.clear();
        } else if (post.role == QLatin1String("assistant")) {
            for (const QString& call : post.visualCalls) {
                if (failed.contains(call)) {
                    // Example: block A fails and block B works, so A is settled. With a user post
                    // between them, A is forgotten here and its error stays. A call without a
                    // result yet counts as working, since only failed results are collected.
                    pending.append(call);
                } else {
                    for (const QString& earlier : std::as_const(pending))
                        settled.insert(earlier);
                    pending.clear();
                }
            }
        }
    }

    QList<Post> result;
    result.reserve(posts.size());
    // This loop detaches the list from m_history if they share data, so moving posts out of it
    // leaves the history whole.
    for (Post& post : posts) {
        if (post.role == QLatin1String("toolResult") && post.tool == QLatin1String("show_ui") &&
            settled.contains(callId(post)))
            continue;
        if (!post.visuals.isEmpty() || !post.visualCalls.isEmpty()) {
            QList<Record> visuals;
            QStringList calls;
            // Visuals and their call ids are matched by position, so both are filtered together
            // and the surplus of a longer list is dropped. Failed blocks go from every post,
            // settled or not; settling decides only about the error entry.
            const qsizetype pairs = std::min(post.visuals.size(), post.visualCalls.size());
            for (qsizetype i = 0; i < pairs; ++i) {
                if (!failed.contains(post.visualCalls.at(i))) {
                    visuals.append(post.visuals.at(i));
                    calls.append(post.visualCalls.at(i));
                }
            }
            post.visuals = std::move(visuals);
            post.visualCalls = std::move(calls);
        }
        result.append(std::move(post));
    }
    return result;
}
