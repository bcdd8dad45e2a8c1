#pragma once

#include <QUrl>
#include <QtPlugin>
#include <functional>
#include <memory>
#include <optional>

class QWidget;
class Record;
class ServerPage;
class VudiAPI;
class Workspace;

// What the plugin of the screens drawn with Qt WebEngine or Qt Charts makes. Only the plugin
// implements it; the rest of the application asks EngineScreens.
class EngineScreenFactory
{
public:
    using SignInFinished = std::function<void(std::optional<bool> signedIn)>;

    virtual ~EngineScreenFactory() = default;

    virtual QWidget* webPanel(Workspace& workspace, const ServerPage& page, QWidget* parent) = 0;
    virtual QWidget* canvasPage(const QString& html, QWidget* parent) = 0;
    virtual QWidget* chart(const Record& block, QWidget* parent) = 0;
    virtual QWidget* oauthSignIn(std::shared_ptr<VudiAPI> api, QUrl address,
                                 SignInFinished finished, QWidget* parent) = 0;
};

#define EngineScreenFactory_iid "com.velquarin.voda.EngineScreenFactory/1"
Q_DECLARE_INTERFACE(EngineScreenFactory, EngineScreenFactory_iid)
