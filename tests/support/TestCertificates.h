#pragma once

#include <QSslCertificate>
#include <QSslKey>

// A certificate authority and a loopback server certificate it signed, made when a test process
// first needs them so that no key ever lives in the repository.
struct TestCertificates
{
    QSslCertificate ca;
    QSslCertificate server;
    QSslKey key;

    // Made on first use, then shared by every test of the process.
    static const TestCertificates& shared();
};
