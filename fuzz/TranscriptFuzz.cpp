// Any run of history pages and live frames (one JSON object a line) builds the transcript two
// ways: one screen reads the posts after every line, so that streamed text patches the list it
// read; another reads them once at the end, built whole. Both must show the same posts, and
// the first must never be told that a post it drew is unchanged when it changed.
#include "client/api/Record.h"
#include "client/conversation/Transcript.h"
#include "fuzz/Require.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdint>

namespace {

// Entries that carry no id get a random one, different in each transcript: the ids must match
// one to one, and everything else must be equal.
bool samePosts(const QList<Post>& a, const QList<Post>& b)
{
    if (a.size() != b.size())
        return false;
    QHash<QString, QString> ids;
    QHash<QString, QString> back;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const Post& x = a.at(i);
        const Post& y = b.at(i);
        if (ids.value(x.id(), y.id()) != y.id() || back.value(y.id(), x.id()) != x.id())
            return false;
        ids.insert(x.id(), y.id());
        back.insert(y.id(), x.id());
        if (x.role != y.role || x.text != y.text || x.photos != y.photos ||
            x.visuals != y.visuals || x.visualCalls != y.visualCalls || x.tool != y.tool ||
            x.failed != y.failed)
            return false;
    }
    return true;
}

void apply(Transcript& transcript, const Record& line, uint8_t flags)
{
    if (line.fields().contains(QLatin1String("messages")))
        transcript.page(line, flags & 1, flags & 2);
    else
        transcript.frame(line);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t flags = data[0];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    Transcript patched;
    Transcript whole;
    QList<Post> drawn = patched.posts();
    Transcript::Version seen = patched.version();
    for (const QByteArray& text : bytes.split('\n')) {
        const QJsonDocument document = QJsonDocument::fromJson(text);
        if (!document.isObject())
            continue;
        const Record line(document.object());
        apply(patched, line, flags);
        apply(whole, line, flags);

        const QList<Post>& posts = patched.posts();
        const qsizetype from = patched.changedFrom(seen);
        require(from >= 0 && from <= posts.size());
        if (patched.version().lineage == seen.lineage) {
            require(from <= drawn.size());
            for (qsizetype i = 0; i < from; ++i)
                require(posts.at(i) == drawn.at(i));
        } else {
            require(from == 0);
        }
        drawn = posts;
        seen = patched.version();
        require(patched.changedFrom(seen) == posts.size());
    }
    require(samePosts(patched.posts(), whole.posts()));
    const Transcript copy(patched);
    require(copy.changedFrom(patched.version()) == 0);
    require(copy.posts() == patched.posts());
    patched.matches(QStringLiteral("a"));
    return 0;
}
