#include "app/shell/LaunchArguments.h"

#include <QDir>
#include <QFileInfo>

namespace {

// A link's path as written: after the scheme and the authority, up to the query or fragment.
QString writtenPath(const QString& link, const QString& scheme)
{
    qsizetype start = scheme.size() + 1;
    if (link.mid(start, 2) == QLatin1String("//")) {
        start += 2;
        while (start < link.size() && !QStringView(u"/?#").contains(link[start]))
            ++start;
    }
    qsizetype end = start;
    while (end < link.size() && link[end] != u'?' && link[end] != u'#')
        ++end;
    return link.mid(start, end - start);
}

// A link as written. Qt reads some otherwise: it decodes escaped letters and digits in a path
// and cannot read a raw space at all. Either would let a link the open-link sheet refuses as
// typed open from outside, or turn it into a file; such a link keeps its whole text behind its
// scheme, where Qt leaves it be and the chat-link check refuses it as the sheet does.
QUrl link(const QString& written, const QString& scheme)
{
    const QUrl strict(written, QUrl::StrictMode);
    if (strict.isValid() && strict.path(QUrl::FullyEncoded) == writtenPath(written, scheme))
        return strict;
    QUrl kept;
    kept.setScheme(scheme);
    kept.setPath(written.mid(scheme.size() + 1), QUrl::DecodedMode);
    return kept;
}

} // namespace

namespace LaunchArguments {

QList<QUrl> urls(const QStringList& arguments, const QString& workingFolder)
{
    const QDir folder(workingFolder);
    QList<QUrl> found;
    for (const QString& argument : arguments) {
        if (argument.isEmpty())
            continue;
        // An existing file wins over a reading as a URL: "notes:today.txt" is a file name.
        const QString path = folder.absoluteFilePath(argument);
        const QString text = argument.trimmed();
        const QUrl url(text, QUrl::TolerantMode);
        if (QFileInfo::exists(path) || !url.isValid() || url.scheme().isEmpty())
            found.append(QUrl::fromLocalFile(QDir::cleanPath(path)));
        else if (url.isLocalFile())
            found.append(url);
        else
            found.append(link(text, url.scheme()));
    }
    return found;
}

QString activationToken()
{
    const QString wayland = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    return wayland.isEmpty() ? qEnvironmentVariable("DESKTOP_STARTUP_ID") : wayland;
}

} // namespace LaunchArguments
