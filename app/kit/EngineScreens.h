#pragma once

#include "app/kit/EngineScreenFactory.h"

class EnginePlugin;

// The screens drawn with Qt WebEngine or Qt Charts: a web panel, a canvas's page, a chart
// block and an MCP server's sign-in. They live in a plugin loaded the first time one is
// shown, so start-up loads neither library; when it cannot be loaded each is a line saying so.
namespace EngineScreens {

QWidget* webPanel(Workspace& workspace, const ServerPage& page, QWidget* parent = nullptr);
QWidget* canvasPage(const QString& html, QWidget* parent = nullptr);
QWidget* chart(const Record& block, QWidget* parent = nullptr);
QWidget* oauthSignIn(std::shared_ptr<VudiAPI> api, QUrl address,
                     EngineScreenFactory::SignInFinished finished, QWidget* parent = nullptr);

// What is shown in place of a screen when `plugin` could not be loaded; none when it was.
QWidget* missing(EnginePlugin& plugin, QWidget* parent);

} // namespace EngineScreens
