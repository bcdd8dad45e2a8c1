#pragma once

#include "app/kit/EngineScreenFactory.h"

#include <QObject>

// The plugin the application loads the first time it shows a web panel, a canvas, a chart or
// an MCP sign-in: it alone links Qt WebEngine and Qt Charts.
class EngineScreensPlugin : public QObject, public EngineScreenFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID EngineScreenFactory_iid)
    Q_INTERFACES(EngineScreenFactory)

public:
    QWidget* webPanel(Workspace& workspace, const ServerPage& page, QWidget* parent) override;
    QWidget* canvasPage(const QString& html, QWidget* parent) override;
    QWidget* chart(const Record& block, QWidget* parent) override;
    QWidget* oauthSignIn(std::shared_ptr<VudiAPI> api, QUrl address, SignInFinished finished,
                         QWidget* parent) override;
};
