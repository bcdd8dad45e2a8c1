/*
 * A pure decision on one navigation from its address, its target and the origin the panel is bound
 * to; carrying it out is left to the caller.
 */
#include "app/web/NavigationPolicy.h"

NavigationDecision navigationDecision(const QUrl& url, NavigationTarget target,
                                      const std::optional<Origin>& origin)
{
    if (url.isEmpty() || !url.isValid() || !origin)
        return NavigationDecision::Cancel;
    // Frames are judged by scheme alone and before the origin test, so an embedded https page from
    // another server is allowed.
    if (target == NavigationTarget::SubFrame) {
        const QString scheme = url.scheme();
        const bool embeddable = scheme == QLatin1String("https") ||
                                scheme == QLatin1String("about") || scheme == QLatin1String("blob");
        return embeddable ? NavigationDecision::Allow : NavigationDecision::Cancel;
    }
    if (!origin->contains(url))
        return NavigationDecision::Refuse;
    return target == NavigationTarget::MainFrame ? NavigationDecision::Allow
                                                 : NavigationDecision::LoadHere;
}
