// What the tests of the maker's shared modules share: one local server for
// the whole suite (HTTP and HTTPS), the site pointed at it for a test's
// lifetime, and the server's certificate trusted inside this process only.
#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>

#include <memory>

#include "gui/halvern/site.h"
#include "support/local_server.h"

namespace vm::test {

class ScopedSite {
public:
    explicit ScopedSite(halvern::Site s) : old_(halvern::site()) { halvern::set_site(std::move(s)); }
    ~ScopedSite() { halvern::set_site(old_); }

private:
    halvern::Site old_;
};

// The certificate as an authority of the default configuration, which every
// request starts from; the old configuration comes back at the end.
class ScopedTrust {
public:
    explicit ScopedTrust(const std::filesystem::path& cert) : old_(QSslConfiguration::defaultConfiguration()) {
        QSslConfiguration c = old_;
        c.addCaCertificates(QSslCertificate::fromPath(QString::fromStdString(cert.string())));
        QSslConfiguration::setDefaultConfiguration(c);
    }
    ~ScopedTrust() { QSslConfiguration::setDefaultConfiguration(old_); }

private:
    QSslConfiguration old_;
};

class HalvernServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = std::make_unique<LocalServer>(); }
    static void TearDownTestSuite() { server_.reset(); }
    static LocalServer& server() { return *server_; }

private:
    static inline std::unique_ptr<LocalServer> server_;
};

}  // namespace vm::test
