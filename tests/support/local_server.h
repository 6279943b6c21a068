// The tests' stand-in for the maker's web service: tests/support/http_server.py
// on 127.0.0.1 (ports the system chooses), plain HTTP and, with a
// certificate made by openssl in a temporary folder, HTTPS. The query of a
// path chooses the canned answer (see the script); every request is
// recorded (method, path, headers, body) and read back with `requests()`.
//
//   test::LocalServer server;                        // HTTP and HTTPS
//   halvern::Site s = halvern::site(); s.feedback_url = server.url("/api/feedback.php?body=...");
//   ... send ...
//   EXPECT_EQ(server.requests().back()["method"], "POST");
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/data_folder.h"
#include "support/paths.h"
#include "support/process.h"

namespace vm::test {

class LocalServer {
public:
    // `tls`: also an HTTPS port with a fresh self-signed certificate for
    // 127.0.0.1 and localhost (`cert()`, trusted by nobody until a test says so).
    explicit LocalServer(bool tls = true) {
        namespace fs = std::filesystem;
        records_ = folder_.path() / "requests.jsonl";
        std::vector<std::string> argv{
            "/usr/bin/python3", (fs::path(source_dir()) / "tests/support/http_server.py").string(), records_.string()};
        if (tls) {
            cert_ = folder_.path() / "cert.pem";
            const fs::path key = folder_.path() / "key.pem";
            const Ran r =
                run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost"
                    " -addext subjectAltName=IP:127.0.0.1,DNS:localhost -keyout " +
                    key.string() + " -out " + cert_.string() + " 2>&1");
            EXPECT_EQ(r.code, 0) << r.out;
            argv.push_back(cert_.string());
            argv.push_back(key.string());
        }
        child_ = std::make_unique<Child>(argv);
        const std::string ports = child_->line();
        const auto blank = ports.find(' ');
        if (blank != std::string::npos) {
            port_ = std::stoi(ports.substr(0, blank));
            https_port_ = std::stoi(ports.substr(blank + 1));
        }
        EXPECT_GT(port_, 0) << "the local server did not start";
    }

    int port() const { return port_; }
    int https_port() const { return https_port_; }
    const std::filesystem::path& cert() const { return cert_; }
    // "http://127.0.0.1:PORT" + path, and the same over HTTPS (host `host`).
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    std::string https_url(const std::string& path, const std::string& host = "127.0.0.1") const {
        return "https://" + host + ":" + std::to_string(https_port_) + path;
    }

    // Every request so far, oldest first.
    std::vector<nlohmann::json> requests() const {
        std::vector<nlohmann::json> out;
        std::ifstream in(records_);
        std::string line;
        while (std::getline(in, line))
            if (!line.empty()) out.push_back(nlohmann::json::parse(line));
        return out;
    }
    void forget() const { std::filesystem::remove(records_); }

private:
    TempFolder folder_;
    std::filesystem::path records_;
    std::filesystem::path cert_;
    std::unique_ptr<Child> child_;
    int port_ = 0;
    int https_port_ = 0;
};

// A query value: percent-encoded UTF-8.
inline std::string query_value(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace vm::test
