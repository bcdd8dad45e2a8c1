/*
 * Creates the widgets behind the engine screen factory, each new and under the parent it is given.
 * No widget is kept here, so a call with a null parent leaves ownership to the caller.
 */
#include "app/webplugin/EngineScreensPlugin.h"

#include "app/conversation/blocks/CanvasPageWidget.h"
#include "app/conversation/blocks/VisualChartWidget.h"
#include "app/keys/OAuthSignInWidget.h"
#include "app/web/WebPanelWidget.h"

QWidget* EngineScreensPlugin::webPanel(Workspace& workspace, const ServerPage& page,
                                       QWidget* parent)
{
    // The widget takes the page by value and so does not depend on the caller's reference, but the
    // workspace is passed on by reference.
    return new WebPanelWidget(workspace, page, parent);
}

QWidget* EngineScreensPlugin::canvasPage(const QString& html, QWidget* parent)
{
    return new CanvasPageWidget(html, parent);
}

QWidget* EngineScreensPlugin::chart(const Record& block, QWidget* parent)
{
    return new VisualChartWidget(block, parent);
}

QWidget* EngineScreensPlugin::oauthSignIn(std::shared_ptr<VudiAPI> api, QUrl address,
                                          SignInFinished finished, QWidget* parent)
{
    return new OAuthSignInWidget(std::move(api), std::move(address), std::move(finished), parent);
}
