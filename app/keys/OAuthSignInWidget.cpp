/*
 * Shows the sign-in page in a web view whose profile keeps cache and cookies in memory. SignInPage
 * passes navigation requests to OAuthSignIn and obeys its answer. The widget does not act on the
 * result itself: both the outcome and a press of Close reach the owner through the finished
 * callback.
 */
#include "app/keys/OAuthSignInWidget.h"

#include "app/keys/KeysLook.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace {

constexpr int loadTimeoutMs = 60'000;

// Every navigation, redirects and frames included, goes through the sign-in's rule.
class SignInPage : public QWebEnginePage
{
public:
    SignInPage(QWebEngineProfile* profile, OAuthSignIn& signIn, QObject* parent)
        : QWebEnginePage(profile, parent), m_signIn(signIn)
    {}

protected:
    // Returning false keeps the address from opening in the view. For the callback, navigate has
    // already started the replay by then.
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
    {
        return m_signIn.navigate(url);
    }

    // A link or script that asks for a new window gets this same page, so what it opens replaces
    // the current content and goes through the same rule.
    QWebEnginePage* createWindow(WebWindowType) override { return this; }

private:
    OAuthSignIn& m_signIn;
};

} // namespace

OAuthSignInWidget::OAuthSignInWidget(std::shared_ptr<VudiAPI> api, QUrl address,
                                     OAuthSignIn::Finished finished, QWidget* parent)
    : QWidget(parent),
      m_signIn(new OAuthSignIn(std::move(api), std::move(address), std::move(finished), this)),
      // A profile without a storage name is off the record: nothing reaches the disk.
      m_profile(new QWebEngineProfile(this)), m_web(new QWebEngineView),
      m_loadTimeout(new QTimer(this))
{
    setObjectName(QStringLiteral("mcp-sign-in-sheet"));
    setMinimumSize(640, 560);
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    m_web->setObjectName(QStringLiteral("mcp-sign-in-web"));
    // The page is a child of the view, so it goes when the view is deleted; the destructor relies
    // on that.
    m_web->setPage(new SignInPage(m_profile, *m_signIn, m_web));

    auto* close = new QPushButton(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("mcp-sign-in-close"));
    connect(close, &QPushButton::clicked, m_signIn, &OAuthSignIn::close);
    auto* bar = new QHBoxLayout;
    bar->addWidget(close);
    bar->addStretch(1);
    bar->addWidget(KeysLook::title(QStringLiteral("Sign in")));
    bar->addStretch(1);
    auto* column = new QVBoxLayout(this);
    column->addLayout(bar);
    column->addWidget(m_web, 1);

    // The first page gets a minute; a load still running then is stopped.
    m_loadTimeout->setSingleShot(true);
    m_loadTimeout->setInterval(loadTimeoutMs);
    connect(m_loadTimeout, &QTimer::timeout, m_web, &QWebEngineView::stop);
    // loadFinished comes for failed loads too. The timer is started only once, so pages after the
    // first have no time limit.
    connect(m_web, &QWebEngineView::loadFinished, m_loadTimeout, &QTimer::stop);
    m_loadTimeout->start();
    m_web->load(m_signIn->address());
}

// The profile and m_signIn are children of this widget and are destroyed after this body has run.
// Deleting the view here takes the page with it while both objects it uses still exist.
OAuthSignInWidget::~OAuthSignInWidget()
{
    // The page must go before its profile.
    delete m_web;
}
