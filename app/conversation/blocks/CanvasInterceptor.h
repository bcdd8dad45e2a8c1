#pragma once

#include <QWebEngineUrlRequestInterceptor>

// Blocks every request a canvas's profile would make beyond its own data addresses: the page
// has everything it needs in its own text.
class CanvasInterceptor : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT

public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
};
