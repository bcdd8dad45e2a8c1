/*
 * Turns the open chat's transcript into the rows of a scrolling list and keeps them current while
 * posts stream in. Signals go through schedule(), which gathers the wanted work and queues a
 * single flush(); that rebuilds dirty rows, moves the view and then announces a newly finished
 * answer. rebuild() compares the transcript with what it drew last, so unchanged rows keep their
 * widgets. Post rows hold only an index into m_posts, so that list and the rows have to change in
 * the same step.
 */
#include "app/conversation/TranscriptViewWidget.h"

#include "app/conversation/ConversationView.h"
#include "app/conversation/FindBarWidget.h"
#include "app/conversation/PostRow.h"
#include "app/conversation/posts/PostViewWidget.h"
#include "app/kit/Look.h"
#include "app/kit/Symbol.h"
#include "app/kit/Tone.h"
#include "app/workspace/ChatList.h"
#include "app/workspace/OpenChat.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The prefix keeps posts apart from the fixed entries: a post with the id "end" gets the key
// "post:end" and cannot clash with the closing row "end".
QString postKey(const QString& post)
{
    return QStringLiteral("post:") + post;
}

QWidget* loadEarlierRow(TranscriptView* view, QWidget* parent)
{
    auto* button = new QPushButton(QObject::tr("Load earlier messages"), parent);
    button->setObjectName(QStringLiteral("load-earlier"));
    // With the button as context the connection ends when the row is dropped; the view is a plain
    // pointer and has to outlive any click.
    QObject::connect(button, &QPushButton::clicked, button, [view] { view->loadEarlier(); });
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    button->setParent(row);
    layout->addWidget(button);
    layout->addStretch(1);
    return row;
}

QWidget* busyRow(const QString& name, QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(name);
    // Equal zero bounds put a QProgressBar in its busy state, moving without a percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setMaximumHeight(6);
    return bar;
}

QWidget* emptyRow(const QString& model, QWidget* parent)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("empty-state"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 40, 0, 40);
    layout->setSpacing(8);
    auto* icon = new QLabel(panel);
    showSymbol(*icon, QStringLiteral("bubble.left.and.bubble.right"), 40);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    auto* title = new QLabel(QObject::tr("Start the conversation"), panel);
    title->setFont(Look::scaled(panel->font(), 1.4, QFont::DemiBold));
    layout->addWidget(title, 0, Qt::AlignHCenter);
    auto* description = new QLabel(model, panel);
    // QLabel guesses the format by default, so text that looks like markup would be rendered as
    // rich text instead of shown as it stands.
    description->setTextFormat(Qt::PlainText);
    Look::makeSecondary(*description);
    layout->addWidget(description, 0, Qt::AlignHCenter);
    return panel;
}

QWidget* runningRow(const QString& text, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("running"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* spinner = new QProgressBar(row);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(40, 6);
    layout->addWidget(spinner, 0, Qt::AlignVCenter);
    auto* label = new QLabel(text, row);
    label->setObjectName(QStringLiteral("running-text"));
    label->setTextFormat(Qt::PlainText);
    Look::makeSecondary(*label);
    layout->addWidget(label, 1);
    return row;
}

QWidget* errorRow(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("last-error"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    setTone(*label, Tone::failure);
    return label;
}

QWidget* endRow(QWidget* parent)
{
    auto* marker = new QWidget(parent);
    marker->setObjectName(QStringLiteral("end"));
    // Agrees with the estimate of 1 given in rebuild(), so building the marker does not shift the
    // layout.
    marker->setFixedHeight(1);
    return marker;
}

} // namespace

TranscriptViewWidget::TranscriptViewWidget(ConversationView& screen, QWidget* parent)
    : QWidget(parent), m_screen(screen), m_view(screen)
{
    setObjectName(QStringLiteral("transcript"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_findBar = new FindBarWidget(screen, this);
    m_findBar->setVisible(screen.finding());
    layout->addWidget(m_findBar);
    m_list = new TranscriptList(this);
    m_list->setObjectName(QStringLiteral("transcript-list"));
    m_list->setAccessibleName(tr("Messages"));
    layout->addWidget(m_list, 1);

    const ChatParts& parts = screen.parts();
    connect(&parts.openChat, &OpenChat::changed, this, [this](OpenChat::Changes changes) {
        if (changes & (OpenChat::Timeline | OpenChat::HistoryLoading))
            schedule(true, Scroll::None);
    });
    // Some rows say things read from the chat rather than the timeline, such as its last error, so
    // a change of the chats dirties them too.
    connect(&parts.chatList, &ChatList::changed, this, [this](ChatList::Changes changes) {
        if (changes & ChatList::Chats)
            schedule(true, Scroll::None);
    });
    // A change with both Timeline and Newest reaches both handlers: the first marks the rows
    // dirty, this one adds Scroll::End, and one flush() serves both.
    connect(&parts.openChat, &OpenChat::changed, this, [this](OpenChat::Changes changes) {
        if ((changes & OpenChat::Newest) && m_screen.follow())
            schedule(false, Scroll::End);
    });
    connect(&screen, &ConversationView::followChanged, this, [this] {
        if (m_screen.follow())
            schedule(false, Scroll::End);
    });
    // The highlight moves at once, but centring waits for flush(), which first brings dirty rows
    // up to date so that a post that has just arrived can be found.
    connect(&screen, &ConversationView::matchIDChanged, this, [this] {
        m_list->setHighlighted(m_screen.matchID() ? postKey(*m_screen.matchID()) : QString());
        if (m_screen.matchID())
            schedule(false, Scroll::Match);
    });
    connect(&screen, &ConversationView::findingChanged, this,
            [this] { m_findBar->setVisible(m_screen.finding()); });
    rebuild(TranscriptList::Keep::End);
    m_rowsDirty = false;
    // An answer already complete at this point counts as announced, so opening a chat does not
    // announce an old one.
    m_announced = m_view.answered();
}

// Requests add up until the flush: once dirty, the rows stay dirty, and the last scroll other than
// None wins. End followed by Match centres the match, and a later None leaves that standing.
void TranscriptViewWidget::schedule(bool rows, Scroll scroll)
{
    m_rowsDirty = m_rowsDirty || rows;
    if (scroll != Scroll::None)
        m_scroll = scroll;
    if (m_queued)
        return;
    m_queued = true;
    // Runs from the event loop after the current signals are done; Qt drops the call if this
    // widget is destroyed first.
    QMetaObject::invokeMethod(this, &TranscriptViewWidget::flush, Qt::QueuedConnection);
}

void TranscriptViewWidget::flush()
{
    // The pending state is taken and cleared before any work, so a request raised during the
    // rebuild queues another flush instead of being lost.
    m_queued = false;
    const Scroll scroll = std::exchange(m_scroll, Scroll::None);
    const bool rows = std::exchange(m_rowsDirty, false);
    // Following the end, the rows change in the same step as the view moves to it.
    if (rows)
        rebuild(scroll == Scroll::End ? TranscriptList::Keep::End
                                      : TranscriptList::Keep::FirstVisible);
    // The match is looked up again because it may have been cleared since the scroll was
    // scheduled.
    if (scroll == Scroll::End && !rows)
        m_list->scrollToEnd();
    else if (scroll == Scroll::Match && m_screen.matchID())
        m_list->centre(postKey(*m_screen.matchID()));
    if (rows)
        announceAnswer();
}

void TranscriptViewWidget::announceAnswer()
{
    const std::optional<QString> answered = m_view.answered();
    if (answered == m_announced)
        return;
    // Noted even when there is no answer or its row is not built. An answer out of sight is
    // therefore not announced late, while one that is withdrawn and then completes again is
    // announced anew.
    m_announced = answered;
    if (!answered)
        return;
    // Not each word as it streamed in: the answer once it is whole.
    if (auto* post = qobject_cast<PostViewWidget*>(m_list->built(postKey(*answered))))
        post->announce();
}

void TranscriptViewWidget::rebuild(TranscriptList::Keep keep)
{
    QList<TranscriptList::Row> rows;
    QHash<QString, QString> fixed;
    // A fixed entry is built again only when what it says changed.
    const auto addFixed = [&](const QString& key, const QString& says, int estimate,
                              std::function<QWidget*(QWidget*)> make) {
        fixed.insert(key, says);
        // An entry that was not there last time is not marked changed, having no earlier text to
        // differ from. "Working…" giving way to another activity does mark the running entry.
        const auto before = m_fixed.constFind(key);
        rows.append(
            {key, std::move(make), estimate, before != m_fixed.constEnd() && *before != says, {}});
    };
    TranscriptView* view = &m_view;
    if (m_view.showsLoadEarlier())
        addFixed(QStringLiteral("load-earlier"), {}, 32,
                 [view](QWidget* parent) { return loadEarlierRow(view, parent); });
    if (m_view.showsProgress())
        addFixed(QStringLiteral("loading"), {}, 6, [](QWidget* parent) {
            return busyRow(QStringLiteral("history-loading"), parent);
        });
    if (m_view.showsEmptyState()) {
        // Captured by value below, since the list calls the maker later, when the row comes near
        // the view.
        const QString model = m_view.emptyDescription();
        addFixed(QStringLiteral("empty"), model, 160,
                 [model](QWidget* parent) { return emptyRow(model, parent); });
    }
    QStringList headKeys;
    bool headChanged = false;
    for (const TranscriptList::Row& row : std::as_const(rows)) {
        headKeys.append(row.key);
        headChanged = headChanged || row.changed;
    }

    // While only streamed text changed, the posts before it keep their rows as they are.
    const qsizetype from = m_view.changedFrom(m_seen);
    // The rows above the first changed post can stay only if the entries before the posts are the
    // same ones, in the same order, with the same text. If "load-earlier" vanishes, every row
    // moves up and the whole list is set again.
    const bool partial = from > 0 && !headChanged && headKeys == m_headKeys;
    // Counted before the rows are cleared, as it needs the number of head entries: with
    // "load-earlier" shown and post 12 the first to change, 1 + 12 = 13 rows stay.
    const int kept = int(rows.size() + from);
    if (partial)
        rows.clear();
    // Also brings m_posts up to date, which the makers of kept rows read as well.
    rows.append(postRows(partial ? from : 0));
    m_seen = m_view.version();
    m_headKeys = headKeys;

    if (const std::optional<QString> running = m_view.runningText())
        addFixed(QStringLiteral("running"), *running, 24,
                 [text = *running](QWidget* parent) { return runningRow(text, parent); });
    const QString error = m_view.lastError();
    if (!error.isEmpty())
        addFixed(QStringLiteral("error"), error, 24,
                 [error](QWidget* parent) { return errorRow(error, parent); });
    addFixed(QStringLiteral("end"), {}, 1, [](QWidget* parent) { return endRow(parent); });
    // Replaced only after the last addFixed(), which compares with the old texts. Head entries are
    // in it even on a partial pass, and an entry no longer shown is forgotten.
    m_fixed = std::move(fixed);
    if (partial)
        m_list->replaceRows(kept, std::move(rows), keep);
    else
        m_list->setRows(std::move(rows), keep);
}

QWidget* TranscriptViewWidget::postWidget(const Post& post, QWidget* parent)
{
    // The choice can come long after the widget was made; the guarded pointer turns it into
    // nothing once the screen is gone.
    QPointer<ConversationView> screen(&m_screen);
    const auto choose = [screen](const QString& text) {
        if (screen)
            screen->choose(text);
    };
    return new PostViewWidget(m_screen.parts().api, post, choose, parent);
}

QList<TranscriptList::Row> TranscriptViewWidget::postRows(qsizetype from)
{
    const QList<Post>& posts = m_view.posts();
    QHash<QString, qsizetype> before;
    // Only a full pass needs old places by id. When 20 earlier posts are loaded in front, the post
    // once at 0 stands at 20 and is found here under its id.
    if (from == 0) {
        before.reserve(m_posts.size());
        for (qsizetype i = 0; i < m_posts.size(); ++i)
            before.insert(m_posts.at(i).id(), i);
    }
    QList<TranscriptList::Row> rows;
    rows.reserve(posts.size() - from);
    for (qsizetype i = from; i < posts.size(); ++i) {
        const Post& post = posts.at(i);
        // Entries are compared where they stood before first, which is where they usually are.
        bool changed = false;
        if (i < m_posts.size() && m_posts.at(i).id() == post.id()) {
            changed = !(m_posts.at(i) == post);
        } else if (const auto found = before.constFind(post.id()); found != before.constEnd()) {
            // A post found neither way is new and stays unmarked, as no widget was drawn for it.
            changed = !(m_posts.at(*found) == post);
        }
        // A row reads its post from m_posts, which holds these posts in these places for as
        // long as the row stands, so neither function keeps a copy of its own: in a long chat
        // those copies were megabytes.
        const auto update = [this, i](QWidget* built) {
            // Called after the rows are handed to the list, when m_posts already holds the new
            // content.
            auto* drawn = qobject_cast<PostViewWidget*>(built);
            if (drawn)
                drawn->setPost(m_posts.at(i));
            return drawn != nullptr;
        };
        rows.append({postKey(post.id()),
                     [this, i](QWidget* parent) { return postWidget(m_posts.at(i), parent); },
                     postRowEstimate(post), changed, update});
    }
    // Stored only after the loop, which needs the old posts to tell what changed.
    if (from == 0) {
        m_posts = posts;
    } else {
        // Within one lineage the posts keep their number and places.
        for (qsizetype i = from; i < posts.size(); ++i)
            m_posts[i] = posts.at(i);
    }
    return rows;
}
