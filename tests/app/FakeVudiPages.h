#pragma once

#include "tests/support/FakeReply.h"
#include "tests/support/TestCertificates.h"

#include <QWebEngineCertificateError>
#include <QWebEnginePage>

// For tests that open the fake server's pages in a real browser view.
namespace FakeVudiPages {

inline FakeReply html(const QByteArray& body)
{
    FakeReply reply;
    reply.body = body;
    reply.headers = {{"Content-Type", "text/html; charset=utf-8"}};
    return reply;
}

// The browser does not know the test authority: it accepts the fake server's own certificate
// and nothing else.
inline void trustFakeVudi(QWebEnginePage* page)
{
    QObject::connect(
        page, &QWebEnginePage::certificateError, [](const QWebEngineCertificateError& error) {
            QWebEngineCertificateError decision = error;
            if (decision.certificateChain().contains(TestCertificates::shared().server))
                decision.acceptCertificate();
            else
                decision.rejectCertificate();
        });
}

} // namespace FakeVudiPages
