#include "app/conversation/blocks/CanvasPageWidget.h"

#include "app/conversation/blocks/CanvasGuard.h"
#include "app/conversation/blocks/CanvasInterceptor.h"
#include "app/conversation/blocks/CanvasPage.h"

#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

CanvasPageWidget::CanvasPageWidget(const QString& html, QWidget* parent)
    // A profile without a storage name is off the record: it keeps everything in memory.
    : QWidget(parent), m_profile(new QWebEngineProfile(this)),
      m_guard(new CanvasGuard(m_profile, this)), m_view(new QWebEngineView(this))
{
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    m_profile->setUrlRequestInterceptor(new CanvasInterceptor(m_profile));
    connect(m_profile, &QWebEngineProfile::downloadRequested, this,
            [](QWebEngineDownloadRequest* download) { download->cancel(); });

    QWebEngineScript seal;
    seal.setName(QStringLiteral("seal"));
    seal.setInjectionPoint(QWebEngineScript::DocumentCreation);
    seal.setWorldId(QWebEngineScript::MainWorld);
    seal.setRunsOnSubFrames(true);
    seal.setSourceCode(CanvasPage::sealScript());
    m_profile->scripts()->insert(seal);

    QWebEngineSettings* settings = m_guard->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    m_view->setPage(m_guard);
    // Without a base address the document belongs to no site.
    m_guard->setHtml(CanvasPage::page(html), QUrl());
}

CanvasPageWidget::~CanvasPageWidget()
{
    // The view lets go of the page, and the page goes before its profile.
    delete m_view;
    delete m_guard;
}
