#pragma once

#include <QSslCertificate>
#include <QSslKey>

namespace qb::test {

// A throw-away self-signed certificate for 127.0.0.1, made in memory for one test run.
struct TestCertificate {
    QSslCertificate certificate;
    QSslKey key;
};

TestCertificate makeLoopbackCertificate();

} // namespace qb::test
