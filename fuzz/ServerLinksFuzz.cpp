// Links a person pastes or opens (chat and draft links in the application's scheme or over
// https, server addresses, reset links), server pages built from identifiers a record gave, and
// the web panel's navigations. Whatever any of them is, a link is refused or it leads to the
// signed-in server only, as exactly what it names.
#include "app/kit/HasNativeScreen.h"
#include "app/web/NavigationPolicy.h"
#include "app/web/PageRequest.h"
#include "client/api/Origin.h"
#include "client/api/VudiError.h"
#include "client/documents/ServerPage.h"
#include "client/links/ChatLink.h"
#include "client/text/TextRules.h"
#include "fuzz/Require.h"

#include <QUrl>
#include <cstdint>

namespace {

const Origin& server()
{
    static const Origin origin(QStringLiteral("https://vudi.test:8443"));
    return origin;
}

void checkChatLink(const QString& text)
{
    std::optional<ChatLink> link;
    try {
        link = ChatLink(text, server());
    } catch (const VudiError&) {
        return;
    }
    if (link->isDraft()) {
        require(link->id() == QLatin1String("draft"));
        require(!TextRules::trimmed(link->text()).isEmpty());
        return;
    }
    require(TextRules::isUuid(link->id()) && link->id() == link->id().toLower());
    // The chat's own address on the server reads back as the same link.
    const QString address = server().text() + QStringLiteral("/c/") + link->id();
    require(ChatLink(address, server()) == *link);
}

void checkOrigin(const QString& text)
{
    std::optional<Origin> origin;
    try {
        origin = Origin(text);
    } catch (const VudiError&) {
        return;
    }
    require(origin->url().scheme() == QLatin1String("https") && !origin->url().host().isEmpty());
    require(origin->url().path().isEmpty() && !origin->url().hasQuery());
    require(origin->contains(origin->url()));
    require(Origin(origin->text()) == *origin);
}

void checkResetLink(const QString& text)
{
    QString token;
    try {
        token = server().resetToken(text);
    } catch (const VudiError&) {
        return;
    }
    require(!token.isEmpty() && token.size() <= 128);
    for (const QChar c : token)
        require((c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('-') ||
                c == QLatin1Char('_'));
}

ServerPage page(ServerPage::Kind kind, const QString& first, const QString& second)
{
    using Kind = ServerPage::Kind;
    if (kind == Kind::Group)
        return ServerPage::group(first, second);
    if (kind == Kind::Settings) {
        const QList<ServerPage::Preference> tabs = ServerPage::allPreferences();
        return ServerPage::settings(tabs.at(qsizetype(first.size()) % tabs.size()));
    }
    if (kind >= Kind::Agent && kind <= Kind::Coordinator)
        return ServerPage(kind, first);
    return ServerPage(kind);
}

void checkPage(const ServerPage& place, bool admin)
{
    // The router decides on the kind alone: it never throws, whatever the identifiers.
    const QString screen = PageRequest::screen(place);
    require(!screen.isEmpty());
    hasNativeScreen(place);
    QUrl url;
    try {
        url = place.url(server(), admin);
    } catch (const VudiError&) {
        for (const QString& id : place.ids())
            if (!TextRules::isUuid(id))
                return;
        require(place.kind() == ServerPage::Kind::Admin && !admin);
        return;
    }
    for (const QString& id : place.ids())
        require(TextRules::isUuid(id));
    require(server().contains(url) && url.isValid());
    require(url.path().startsWith(QLatin1Char('/')) && !url.path().contains(QLatin1String("..")));
    require(!url.hasFragment());
    require(navigationDecision(url, NavigationTarget::MainFrame, server()) ==
            NavigationDecision::Allow);
}

void checkNavigation(const QString& text)
{
    const QUrl url(text);
    for (const NavigationTarget target :
         {NavigationTarget::MainFrame, NavigationTarget::SubFrame, NavigationTarget::NewWindow}) {
        require(navigationDecision(url, target, std::nullopt) == NavigationDecision::Cancel);
        const NavigationDecision decision = navigationDecision(url, target, server());
        if (target != NavigationTarget::SubFrame &&
            (decision == NavigationDecision::Allow || decision == NavigationDecision::LoadHere))
            require(server().contains(url));
        if (target == NavigationTarget::SubFrame && decision == NavigationDecision::Allow)
            require(url.scheme() == QLatin1String("https") ||
                    url.scheme() == QLatin1String("about") ||
                    url.scheme() == QLatin1String("blob"));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const auto kind = ServerPage::Kind(data[0] % (int(ServerPage::Kind::Settings) + 1));
    const bool admin = data[0] & 0x80;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1),
                                           static_cast<qsizetype>(size - 1));

    checkChatLink(text);
    checkOrigin(text);
    checkResetLink(text);
    checkNavigation(text);
    // A group's two identifiers are the text's two halves at its first space.
    const qsizetype space = text.indexOf(QLatin1Char(' '));
    checkPage(page(kind, text.left(space), space < 0 ? QString() : text.mid(space + 1)), admin);
    return 0;
}
