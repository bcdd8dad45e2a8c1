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
#include <memory>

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
    const QString page = CanvasPage::page(html);
    if (CanvasPage::fitsAnAddress(page)) {
        m_guard->setHtml(page, QUrl());
        return;
    }
    // Too long for the address the engine loads text from: the head alone makes the document,
    // its policy and its seal, and the whole page is written into it.
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(m_guard, &QWebEnginePage::loadFinished, this, [this, once, page](bool loaded) {
        disconnect(*once);
        if (loaded)
            m_guard->runJavaScript(CanvasPage::writing(page));
    });
    m_guard->setHtml(CanvasPage::head(), QUrl());
}

CanvasPageWidget::~CanvasPageWidget()
{
    // The view lets go of the page, and the page goes before its profile.
    delete m_view;
    delete m_guard;
}
