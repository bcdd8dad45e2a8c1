/*
 * Builds browser addresses by appending a fixed path to the notebook's address; webLink() then
 * decides on the joined text as a whole.
 */
#include "app/research/ResearchLinks.h"

namespace {

std::optional<QUrl> webLink(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return std::nullopt;
    return url;
}

} // namespace

namespace ResearchLinks {

std::optional<QUrl> handoffs(const QString& notebook)
{
    if (notebook.isEmpty())
        return std::nullopt;
    return webLink(notebook + QStringLiteral("/admin/handoffs"));
}

std::optional<QUrl> handoff(const QString& notebook, const QString& task)
{
    // "." and ".." would climb out of the hand-off list once a browser resolves the path.
    if (notebook.isEmpty() || task == QLatin1String(".") || task == QLatin1String(".."))
        return std::nullopt;
    // Encoding also covers the slash: a task "a/b" becomes "a%2Fb" and adds no path level.
    const QString segment = QString::fromLatin1(QUrl::toPercentEncoding(task));
    return webLink(notebook + QStringLiteral("/admin/handoffs/") + segment);
}

} // namespace ResearchLinks
