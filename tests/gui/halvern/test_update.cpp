// The update module: version order, the download link rule, and the
// version file read from the tests' local server (byte-order mark, links,
// changes, the two format errors, an HTTP error status, the request sent).
// The checker's behaviour as a whole is driven through `vmprobe dialog update`.
#include <gtest/gtest.h>

#include <deque>
#include <set>

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>

#include "gui/halvern/net.h"
#include "gui/halvern/update.h"
#include "gui/widgets/boxes.h"
#include "gui/widgets/desktop.h"
#include "tests/gui/halvern/halvern_fixture.h"

using nlohmann::json;

namespace {

using namespace vm;

TEST(UpdateVersions, OrderAsTuples) {
    const struct {
        const char* a;
        const char* b;
        int order;  // -1 a < b, 0 equal, 1 a > b
    } cases[] = {
        {"12.10", "12.9", 1}, {"12.6", "12.6.0", 0}, {"0.6", "0.53", -1},   {"V0.54", "0.53", 1},
        {"v0.53", "0.53", 0}, {" 1.2 ", "1.2", 0},   {"1.2b3", "1.23", 0},  {"1.x", "1.0", 0},
        {"", "0", 0},         {"2", "1.99", 1},      {"0.53.1", "0.53", 1}, {"vV1", "1", 0},
    };
    for (const auto& c : cases) {
        const auto a = halvern::version_tuple(c.a), b = halvern::version_tuple(c.b);
        EXPECT_EQ(a < b ? -1 : a > b ? 1 : 0, c.order) << c.a << " vs " << c.b;
    }
    EXPECT_EQ(halvern::version_tuple("12.6.0"), (std::vector<long long>{12, 6}));
    EXPECT_EQ(halvern::version_tuple("0.0"), (std::vector<long long>{0}));
}

TEST(UpdateLinks, HttpsOnTheSitesHostsOnly) {
    halvern::Site s = halvern::default_site();
    s.hosts = {"halvern.pl", "www.halvern.pl"};
    test::ScopedSite site(s);
    const struct {
        const char* url;
        const char* result;
    } cases[] = {
        {"https://www.halvern.pl/pobierz/Vellomar.exe", "https://www.halvern.pl/pobierz/Vellomar.exe"},
        {"  https://HALVERN.pl/x ", "https://HALVERN.pl/x"},
        {"http://www.halvern.pl/x", ""},
        {"https://www.halvern.pl.evil.example/x", ""},
        {"https://evil.example/www.halvern.pl", ""},
        {"https://user@evil.example/x", ""},
        {"javascript:alert(1)", ""},
        {"", ""},
        {"https://", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(halvern::safe_url(c.url).toStdString(), c.result) << c.url;
}

class UpdateFile : public test::HalvernServer {
protected:
    // The version file whose text is `body` (with the query's other answers).
    halvern::UpdateInfo fetch(const std::string& body, const std::string& more = "", const char* version = "0.53") {
        return halvern::fetch_update_info("VELLOMAR", version, QString::fromStdString(url(body, more)));
    }
    std::string url(const std::string& body, const std::string& more = "") {
        return server().url("/api/vellomar_version.json?body=" + test::query_value(body) + more);
    }
    test::ScopedSite site_{[] {
        halvern::Site s = halvern::default_site();
        s.base = "https://www.halvern.pl";
        s.hosts = {"halvern.pl", "www.halvern.pl"};
        return s;
    }()};
};

TEST_F(UpdateFile, TheRequestSendsOnlyTheCodeAndVersion) {
    server().forget();
    const halvern::UpdateInfo i = fetch(R"({"version": "0.54"})");
    EXPECT_EQ(i.version, "0.54");
    EXPECT_TRUE(i.newer);
    const auto reqs = server().requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0]["method"], "GET");
    const std::string path = reqs[0]["path"];
    EXPECT_NE(path.find("/api/vellomar_version.json?"), std::string::npos);
    EXPECT_EQ(path.substr(path.size() - 7), "&v=0.53");
    EXPECT_EQ(reqs[0]["headers"]["User-Agent"], "VELLOMAR/0.53");
    EXPECT_EQ(reqs[0]["headers"]["Cache-Control"], "no-cache");
    EXPECT_EQ(reqs[0]["body"], "");
    // Only the code and version describe the program or the user: the
    // other headers are the protocol's own.
    for (const auto& [name, value] : reqs[0]["headers"].items()) {
        static const std::set<std::string> allowed{"Host",       "User-Agent",      "Cache-Control",
                                                   "Connection", "Accept-Encoding", "Accept-Language"};
        EXPECT_TRUE(allowed.count(name)) << name << ": " << value;
    }
    EXPECT_EQ(reqs[0]["headers"]["Accept-Language"], "*");
    EXPECT_EQ(halvern::default_json_url("VELLOMAR"), "https://www.halvern.pl/api/vellomar_version.json");
}

TEST_F(UpdateFile, MembersLinksAndChanges) {
    json changes = json::array();
    for (int i = 1; i <= 15; ++i) changes.push_back("zmiana " + std::to_string(i));
    changes[1] = "   ";
    changes[2] = std::string(300, 'z');
    changes[3] = 7;
    json file = {{"version", "  0.54  "},
                 {"date", "2026-12-01"},
                 {"full_url", "http://www.halvern.pl/Vellomar.exe"},
                 {"page_url", "https://halvern.pl/vellomar/nowosci"},
                 {"changes", changes}};
    const halvern::UpdateInfo i = fetch(file.dump(), "&bom=1");
    EXPECT_EQ(i.version, "0.54");
    EXPECT_EQ(i.date, "2026-12-01");
    EXPECT_EQ(i.url, "https://halvern.pl/vellomar/nowosci");
    ASSERT_EQ(i.changes.size(), 12);  // the empty one dropped, then the first 12
    EXPECT_EQ(i.changes[0], "zmiana 1");
    EXPECT_EQ(i.changes[1], QString(200, 'z'));
    EXPECT_EQ(i.changes[2], "7");
    EXPECT_EQ(i.changes[11], "zmiana 13");

    const struct {
        json file;
        const char* url;
        const char* version;
        bool newer;
    } cases[] = {
        {{{"version", "0.55"}, {"full_url", "https://www.halvern.pl/V.exe"}},
         "https://www.halvern.pl/V.exe",
         "0.55",
         true},
        {{{"version", "0.55"}, {"full_url", "https://evil.example/V.exe"}, {"page_url", "http://halvern.pl/"}},
         "https://www.halvern.pl/vellomar",
         "0.55",
         true},
        {{{"version", 0.6}}, "https://www.halvern.pl/vellomar", "0.6", false},  // 0.6 < 0.53
        {{{"version", "0.53"}}, "https://www.halvern.pl/vellomar", "0.53", false},
        {{{"version", "0.52.9"}}, "https://www.halvern.pl/vellomar", "0.52.9", false},
        {{{"version", std::string(30, '9')}}, "https://www.halvern.pl/vellomar", "99999999999999999999", true},
    };
    for (const auto& c : cases) {
        const halvern::UpdateInfo u = fetch(c.file.dump());
        EXPECT_EQ(u.url.toStdString(), c.url) << c.file.dump();
        EXPECT_EQ(u.version.toStdString(), c.version) << c.file.dump();
        EXPECT_EQ(u.newer, c.newer) << c.file.dump();
    }
}

TEST_F(UpdateFile, BadFilesAndFailures) {
    const struct {
        std::string body;
        std::string more;
        const char* error;  // a VersionFileError's text, or the failure kind's name
    } cases[] = {
        {R"(["0.54"])", "", "zły format pliku wersji"},
        {R"("0.54")", "", "zły format pliku wersji"},
        {R"({"date": "x"})", "", "brak pola 'version'"},
        {R"({"version": "  "})", "", "brak pola 'version'"},
        {R"({"version": null})", "", "brak pola 'version'"},
        {R"({"version": "0.54"})", "&status=404", "HTTP 404"},
        {"<html>", "", "odpowiedź"},
        {"", "&big=70000", "odpowiedź"},
        {"", "&close=1", "połączenie"},
    };
    for (const auto& c : cases) {
        try {
            fetch(c.body, c.more);
            ADD_FAILURE() << "no error for " << c.body << c.more;
        } catch (const halvern::VersionFileError& e) {
            EXPECT_STREQ(e.what(), c.error) << c.body;
        } catch (const halvern::net::Error& e) {
            EXPECT_EQ(e.kind_name().toStdString(), c.error) << c.body << c.more;
        }
    }
}

TEST_F(UpdateFile, HttpsVersionFileWithTheCertificateTrusted) {
    const std::string url =
        server().https_url("/api/vellomar_version.json?body=" + test::query_value(R"({"version": "0.54"})"));
    EXPECT_THROW(halvern::fetch_update_info("VELLOMAR", "0.53", QString::fromStdString(url)), halvern::net::Error);
    test::ScopedTrust trust(server().cert());
    EXPECT_EQ(halvern::fetch_update_info("VELLOMAR", "0.53", QString::fromStdString(url)).version, "0.54");
}

// The box module answered here: what the download button does when no
// browser takes the link.
TEST_F(UpdateFile, ABrowserThatCannotOpenLeavesTheLinkOnTheClipboard) {
    std::vector<boxes::Shown> shown;
    std::deque<QString> answers{"⬇  Pobierz", "ok"};
    boxes::testing::set_answerer([&](const boxes::Shown& s) -> boxes::Answer {
        shown.push_back(s);
        const QString a = answers.front();
        answers.pop_front();
        return a;
    });
    std::vector<QUrl> handed;
    desktop::testing::set_handler([&](const QUrl& u) {
        handed.push_back(u);
        return false;
    });
    halvern::UpdateChecker checker(nullptr, "VELLOMAR", "Vellomar", "0.53");
    halvern::UpdateInfo info;
    info.version = "0.54<b>";
    info.url = "https://www.halvern.pl/V.exe?a=<i>";
    info.changes = {"<script>x</script>"};
    checker.show_dialog(info);
    boxes::testing::set_answerer({});
    desktop::testing::set_handler({});
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].title, "Vellomar — dostępna aktualizacja");
    EXPECT_EQ(shown[0].text, "<b>Dostępna jest nowa wersja Vellomar 0.54&lt;b&gt;.</b><br>Twoja wersja: 0.53");
    EXPECT_EQ(shown[0].informative,
              "<b>Co nowego:</b><ul style='margin-left:-20px'><li>&lt;script&gt;x&lt;/script&gt;</li></ul><br>"
              "Pobierz plik, zamknij program i podmień stary plik EXE na nowy.");
    EXPECT_EQ(shown[0].buttons, (QStringList{"⬇  Pobierz", "Pomiń tę wersję", "Później"}));
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(shown[1].title, "Aktualizacje");
    EXPECT_EQ(shown[1].text, "Nie udało się otworzyć przeglądarki.\nLink skopiowano do schowka:\n" + info.url);
    EXPECT_FALSE(shown[1].rich);  // the link from the network is never markup
    EXPECT_EQ(QGuiApplication::clipboard()->text(), info.url);
}

}  // namespace
