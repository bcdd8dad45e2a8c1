#include "app/conversation/blocks/CanvasInterceptor.h"

void CanvasInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    // The page itself arrives as a data address, as do the images and fonts the policy allows;
    // neither leaves the process.
    info.block(info.requestUrl().scheme() != QLatin1String("data"));
}
