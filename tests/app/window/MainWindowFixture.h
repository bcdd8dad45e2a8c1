#pragma once

#include "app/shell/AccountView.h"
#include "app/shell/VelquarinVodaApp.h"
#include "app/window/ClientViewWidget.h"
#include "tests/app/AccountFixture.h"
#include "tests/support/WaitUntil.h"

#include <QWidget>
#include <functional>
#include <stdexcept>

// The application's main window, signed in to the fake server, whose widgets are found by name.
class MainWindowFixture : public AccountFixture
{
protected:
    MainWindowFixture() : app(services(), thisMacServices()) {}

    QWidget& mainWindow() const { return *app.window(QStringLiteral("main")); }

    template <typename T = QWidget> T& find(const QString& name) const
    {
        auto* found = mainWindow().findChild<T*>(name);
        if (!found)
            throw std::runtime_error("no widget named " + name.toStdString());
        return *found;
    }

    // Signs in and makes the window's phase active, where it loads the account's lists, until
    // `loaded` holds.
    ClientViewWidget& signInAndActivate(const std::function<bool()>& loaded)
    {
        app.start();
        mainWindow().resize(1040, 730);
        signIn(app.root().session());
        auto* window = mainWindow().findChild<ClientViewWidget*>();
        if (!window)
            throw std::runtime_error("no signed-in window");
        window->view().setPhase(ClientView::Phase::active);
        if (!waitUntil(loaded))
            throw std::runtime_error("the account's lists were never shown");
        return *window;
    }

    VelquarinVodaApp app;
};
