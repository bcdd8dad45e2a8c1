/*
 * Answers the file calls: the content or listing of a path, the diff of a path since the session
 * started, and the list of changed files. answer() gathers the denied folders and picks the
 * handler, and the handlers that take a path resolve it through Folders::inside() before using it.
 * The two Git calls compare trees, the one recorded at the start with a snapshot taken now;
 * without either, they still answer, with a document that says there is nothing to compare.
 */
#include "host/files/Files.h"

#include "host/HostError.h"
#include "host/files/FileStat.h"
#include "host/files/Folders.h"
#include "host/files/Git.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <sys/stat.h>

namespace {

QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Answers with a listing for a folder and with the first bytes for a regular file; the result's
// "kind" tells the two apart.
FileAnswer get(const FileSession& session, const QString& requested, const QStringList& deny)
{
    const ResolvedPath where = Folders::inside(session.cwd, requested, deny);
    struct stat info = {};
    // lstat does not follow a link, so a link put at the resolved path is seen as a link and
    // refused below.
    if (!where.exists || ::lstat(QFile::encodeName(where.path).constData(), &info) != 0)
        throw HostError(QStringLiteral("not_found"), QStringLiteral("No such file or folder."));
    // Repeats the same resolution from the same inputs, for list() and read() to call once they
    // hold the item open. It captures by reference, so it must not outlive this call.
    const Files::Again again = [&] {
        return Folders::inside(session.cwd, requested, deny);
    };

    if (S_ISDIR(info.st_mode)) {
        return {QStringLiteral("file"), Files::list(where.path, again, deny),
                QJsonObject{{QStringLiteral("kind"), QStringLiteral("dir")},
                            {QStringLiteral("path"), where.relative}}};
    }
    // Pipes, sockets, devices and links end here, before anything opens them.
    if (!S_ISREG(info.st_mode))
        throw HostError(QStringLiteral("not_a_file"),
                        QStringLiteral("That is not a regular file."));

    const FileContent content = Files::read(where.path, again);
    // One zero byte within the first binaryWindow bytes marks the file as binary; a later one goes
    // unnoticed.
    const bool binary = content.bytes.left(Files::binaryWindow).contains('\0');
    // "size" and "linked" come from the opened file, "mtime" from the lstat above. "truncated"
    // compares the bytes read with the size at opening: a 100-byte file read whole gives 100 <
    // 100, so false.
    return {QStringLiteral("file"), content.bytes,
            QJsonObject{{QStringLiteral("kind"), QStringLiteral("file")},
                        {QStringLiteral("path"), where.relative},
                        {QStringLiteral("size"), content.size},
                        {QStringLiteral("mtime"), FileStat::modifiedMilliseconds(info)},
                        {QStringLiteral("binary"), binary},
                        {QStringLiteral("truncated"), content.bytes.size() < content.size},
                        {QStringLiteral("linked"), content.links > 1}}};
}

// Git refuses an empty pathspec; the folder itself is ".".
QString pathspec(const QString& relative)
{
    return relative.isEmpty() ? QStringLiteral(".") : relative;
}

FileAnswer diff(const FileSession& session, const QString& requested, const QStringList& deny)
{
    // Whether the path exists is not asked, because a file deleted since the start still has a
    // diff to show.
    const ResolvedPath where = Folders::inside(session.cwd, requested, deny);
    // Every key is set in advance, so the document has the same shape whether or not a comparison
    // follows. As it stands here, it is the answer for a session without a baseline.
    QJsonObject document{{QStringLiteral("path"), where.relative},
                         {QStringLiteral("page"), 0},
                         {QStringLiteral("pages"), 1},
                         {QStringLiteral("baseline"), QStringLiteral("none")},
                         {QStringLiteral("change"), QJsonValue::Null},
                         {QStringLiteral("by"), QJsonValue::Null},
                         {QStringLiteral("binary"), false},
                         {QStringLiteral("tooLarge"), false},
                         {QStringLiteral("linked"), false},
                         {QStringLiteral("oldSize"), QJsonValue::Null},
                         {QStringLiteral("newSize"), QJsonValue::Null},
                         {QStringLiteral("cut"), 0},
                         {QStringLiteral("hunks"), QJsonArray()}};
    // No snapshot is taken when there is no start tree to compare it with.
    const std::optional<QString> now =
        session.startTree ? Git::snapshot(session.cwd) : std::nullopt;
    if (now) {
        const QString& start = *session.startTree;
        document[QStringLiteral("baseline")] = QStringLiteral("start");
        // Literal pathspecs make Git take a name such as "a*.txt" as it is and not as a pattern.
        // Without rename detection a moved file appears as a deletion and an addition, so each
        // line holds one status letter and one path.
        const std::optional<QString> names =
            Git::text({QStringLiteral("--literal-pathspecs"), QStringLiteral("diff"),
                       QStringLiteral("--name-status"), QStringLiteral("--no-renames"),
                       QStringLiteral("--relative"), start, *now, QStringLiteral("--"),
                       pathspec(where.relative)},
                      session.cwd);
        // Only the first letter of the output counts: "M\tsrc/a.cpp" gives "modified". For a
        // folder with several changes, the first line therefore speaks for all. No output leaves
        // "change" and "by" null.
        const std::optional<QString> change = Files::change(
            names && !names->isEmpty() ? std::optional<QChar>(names->front()) : std::nullopt);
        if (change) {
            document[QStringLiteral("change")] = *change;
            document[QStringLiteral("by")] = QStringLiteral("uncertain");
        }
        // Colours and external diff tools, which a user's Git settings may turn on, would change
        // the text that Git::hunks() has to parse.
        const GitResult text = Git::run(
            {QStringLiteral("--literal-pathspecs"), QStringLiteral("diff"),
             QStringLiteral("--no-color"), QStringLiteral("--no-ext-diff"),
             QStringLiteral("--no-renames"), QStringLiteral("-U3"), QStringLiteral("--relative"),
             start, *now, QStringLiteral("--"), pathspec(where.relative)},
            session.cwd);
        // Above the limit the text is not decoded at all: "hunks" stays empty and "binary" stays
        // false, whatever the file is.
        if (text.out.size() > Files::diffLimit) {
            document[QStringLiteral("tooLarge")] = true;
        } else {
            const QString decoded = QString::fromUtf8(text.out);
            // The leading newline ties the match to the start of a line. Lines of file content
            // begin with a space, "+" or "-" in a diff, so the same words inside a file do not
            // match.
            document[QStringLiteral("binary")] = decoded.contains(QLatin1String("\nBinary files "));
            document[QStringLiteral("hunks")] = Git::hunks(decoded);
        }
    }
    return {QStringLiteral("diff"), compact(document), {}};
}

FileAnswer changes(const FileSession& session)
{
    const std::optional<QString> now =
        session.startTree ? Git::snapshot(session.cwd) : std::nullopt;
    // Null means that no comparison was possible; an empty "files" list is a different answer.
    if (!now) {
        return {
            QStringLiteral("diff"), compact({{QStringLiteral("changes"), QJsonValue::Null}}), {}};
    }
    const QString& start = *session.startTree;
    const QString out =
        Git::text({QStringLiteral("diff"), QStringLiteral("--name-status"),
                   QStringLiteral("--no-renames"), QStringLiteral("--relative"), start, *now},
                  session.cwd)
            .value_or(QString());
    // The lines are views into `out`, which must stay alive and unchanged while they are used.
    const QList<QStringView> lines = QStringView(out).split(u'\n', Qt::SkipEmptyParts);
    QJsonArray files;
    // The limit counts lines of Git's output, so a line skipped below still uses up a place.
    const qsizetype used = std::min<qsizetype>(lines.size(), Files::changeLimit);
    for (qsizetype i = 0; i < used; ++i) {
        const QStringView line = lines[i];
        const qsizetype tab = line.indexOf(u'\t');
        // A line needs a status before the tab and a path after it. In "M\tsrc/a.cpp" the tab is
        // at 1 and the path starts at 2.
        if (tab <= 0 || tab + 1 >= line.size())
            continue;
        const std::optional<QString> change = Files::change(line.front());
        // A status that Files::change() does not know leaves its file out of the list.
        if (!change)
            continue;
        files.append(QJsonObject{{QStringLiteral("path"), line.mid(tab + 1).toString()},
                                 {QStringLiteral("change"), *change},
                                 {QStringLiteral("by"), QStringLiteral("uncertain")}});
    }
    const std::optional<QString> head =
        Git::text({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}, session.cwd);
    // "more" only tells that lines were cut off, not how many. "startedAt" is converted to UTC
    // first, so the text does not depend on this computer's time zone.
    const QJsonObject list{
        {QStringLiteral("held"), session.held},
        {QStringLiteral("startedAt"), session.startedAt.toUTC().toString(Qt::ISODate)},
        {QStringLiteral("head"), head ? QJsonValue(*head) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("indexTree"), start},
        {QStringLiteral("complete"), true},
        {QStringLiteral("files"), files},
        {QStringLiteral("more"), lines.size() > Files::changeLimit},
        {QStringLiteral("opaqueTools"), QJsonArray()},
        {QStringLiteral("problems"), QJsonArray()}};
    return {QStringLiteral("diff"), compact({{QStringLiteral("changes"), list}}), {}};
}

} // namespace

FileAnswer Files::answer(const QString& method, const FileSession& session,
                         const QJsonObject& params)
{
    const QStringList deny = Folders::deny(session.cwd, session.chatId);
    // A missing path, or one that is not a string, becomes the empty string, which stands for the
    // working folder itself.
    const QString requested = params.value(QStringLiteral("path")).toString();
    if (method == QLatin1String("files/get"))
        return get(session, requested, deny);
    if (method == QLatin1String("files/diff"))
        return diff(session, requested, deny);
    if (method == QLatin1String("files/changes"))
        return changes(session);
    throw HostError(QStringLiteral("unknown_method"), QStringLiteral("Unknown file call."));
}

// Maps the status letter of Git's --name-status output to the word sent to Vudi. A change of type
// (T), such as a file turned into a link, counts as modified. Renames and copies need no case,
// since both callers switch their detection off.
std::optional<QString> Files::change(std::optional<QChar> status)
{
    if (!status)
        return std::nullopt;
    switch (status->unicode()) {
    case u'A':
        return QStringLiteral("added");
    case u'M':
    case u'T':
        return QStringLiteral("modified");
    case u'D':
        return QStringLiteral("deleted");
    default:
        return std::nullopt;
    }
}
