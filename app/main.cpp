/*
 * Starts the program: it prepares painting, hands its links to an instance that is already running
 * or takes that role itself, then builds the app and enters its event loop. The services the app
 * uses are locals of main and live until the loop has ended.
 */
#include "app/FirstPaintProbe.h"
#include "app/kit/ImageReaderWarmUp.h"
#include "app/kit/WindowPainting.h"
#include "app/share/Handoff.h"
#include "app/shell/LaunchArguments.h"
#include "app/shell/SingleInstance.h"
#include "app/shell/VelquarinVodaApp.h"
#include "platform/NotificationCenter.h"
#include "platform/SecretStore.h"
#include "platform/SettingsPreferences.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>
#include <qcorotask.h>

int main(int argc, char* argv[])
{
    paintWithoutSharedMemory();
    const QString activationToken = LaunchArguments::activationToken();
    QApplication application(argc, argv);
    settlePainting();
    installFirstPaintProbe(application);
    warmUpImageReaders();
    QApplication::setApplicationName(QStringLiteral("Velquarin Voda"));
    QApplication::setOrganizationDomain(QStringLiteral("velquarin.com"));
    QApplication::setDesktopFileName(QStringLiteral("com.velquarin.voda"));

    // The first argument is the program itself and is skipped.
    const QList<QUrl> urls =
        LaunchArguments::urls(QApplication::arguments().mid(1), QDir::currentPath());
    SingleInstance instance;
    // Runs an event loop until the claim is settled, so the application object must exist by now.
    const SingleInstance::Role role = QCoro::waitFor(instance.claim(urls, activationToken));
    if (role == SingleInstance::Role::handedOver)
        return 0;
    if (!instance.errorString().isEmpty())
        QTextStream(stderr) << instance.errorString() << Qt::endl;
    if (role == SingleInstance::Role::unanswered)
        return 1;

    // Locals are destroyed in reverse order, so the app goes before the handoff and preferences it
    // was given. Keep this order of declarations.
    SettingsPreferences preferences;
    NotificationCenter notifications;
    Handoff handoff(
        HandoffServices{preferences, SecretStore::system(), notifications, ShareBox::standard()});
    VelquarinVodaApp app(AccountServices{handoff, preferences});
    QObject::connect(&instance, &SingleInstance::received, &app, &VelquarinVodaApp::open);
    app.start();
    app.open(urls);
    return app.exec();
}
