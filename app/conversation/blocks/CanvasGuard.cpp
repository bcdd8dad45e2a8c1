/*
 * Turns down what page script may ask for outside its own document: the constructor answers
 * permission and file system requests with refusals, and the overrides answer navigations, file
 * picking and dialogs.
 */
#include "app/conversation/blocks/CanvasGuard.h"

#include <QWebEngineFileSystemAccessRequest>

CanvasGuard::CanvasGuard(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent)
{
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, QWebEnginePage::Feature feature) {
                setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
            });
    connect(this, &QWebEnginePage::fileSystemAccessRequested, this,
            [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
}

bool CanvasGuard::acceptNavigationRequest(const QUrl&, NavigationType, bool)
{
    // The first request uses up the only pass, whatever its address, so the owner's own load has
    // to come before any other navigation.
    if (!m_loaded) {
        m_loaded = true;
        return true;
    }
    ++m_refused;
    return false;
}

QStringList CanvasGuard::chooseFiles(FileSelectionMode, const QStringList&, const QStringList&)
{
    // An empty list tells the engine that nothing was picked.
    return {};
}

void CanvasGuard::javaScriptAlert(const QUrl&, const QString&)
{}

bool CanvasGuard::javaScriptConfirm(const QUrl&, const QString&)
{
    return false;
}

bool CanvasGuard::javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*)
{
    return false;
}
