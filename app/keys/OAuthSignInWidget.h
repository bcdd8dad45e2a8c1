#pragma once

#include "app/keys/OAuthSignIn.h"

#include <QWidget>

class QTimer;
class QWebEngineProfile;
class QWebEngineView;

// The sign-in sheet as drawn: the provider's page in a web view with an off-the-record profile
// of its own (no cookie of the server, nothing kept after the sheet), and "Close".
class OAuthSignInWidget : public QWidget
{
    Q_OBJECT

public:
    OAuthSignInWidget(std::shared_ptr<VudiAPI> api, QUrl address, OAuthSignIn::Finished finished,
                      QWidget* parent = nullptr);
    ~OAuthSignInWidget() override;

    OAuthSignIn& signIn() const { return *m_signIn; }
    QWebEngineView* web() const { return m_web; }

private:
    OAuthSignIn* m_signIn;
    QWebEngineProfile* m_profile;
    QWebEngineView* m_web;
    QTimer* m_loadTimeout;
};
