// The feedback dialog through `vmprobe dialog feedback`, sending to the
// tests' local server: the attachment boxes following the type, the
// extension row, the checks before sending, the preview, a send held back
// by the server (the step answers at once with "Wysyłanie…"), success and
// failure boxes, the request and the log line; and the program ending at
// once while the server still holds a reply.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "support/data_folder.h"
#include "support/dialog_cases.h"
#include "support/local_server.h"
#include "support/ui_probe.h"

using nlohmann::json;

namespace {

namespace fs = std::filesystem;
namespace test = vm::test;

const char* const LOG_BOX = "Dołącz ostatnie wpisy z pliku błędów programu (vellomar_log.txt)";
const char* const EMPTY_LOG_BOX = "Dołącz wpisy z pliku błędów (vellomar_log.txt) — plik jest pusty";
const char* const STATE_BOX = "Dołącz stan programu (nazwa pliku, liczba obiektów, narzędzie, ostatnie polecenia)";

// The control of a `state` record named `name`, with its text checked.
const json* control(const json& rec, const std::string& name, const std::string& text) {
    const json* f = vm::test::state_field(rec, name);
    if (f) {
        EXPECT_EQ((*f)["text"], text);
    }
    return f;
}

class FeedbackProbe : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(data_.path() / "data");
        fs::create_directories(data_.path() / "config");
    }
    fs::path log() const { return data_.path() / "data" / "vellomar_log.txt"; }
    std::string env() const {
        return "OSTRV_DATA=" + (data_.path() / "data").string() + " XDG_CONFIG_HOME=" + (data_.path() / "config").string();
    }
    std::string options(const std::string& query, const std::string& more = "") const {
        return "--endpoint '" + server_.url("/api/feedback.php?" + query) + "' --site-name serwis.test " + more;
    }
    std::string log_text() const {
        std::ifstream in(log());
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    test::TempFolder data_;
    test::LocalServer server_{false};
};

TEST_F(FeedbackProbe, AttachmentBoxesFollowTheType) {
    std::ofstream(log()) << "2026-12-01 10:00:00  INFO   wpis\n";
    const fs::path png = fs::path(test::binary_dir()) / "test_output" / "dialog_feedback.png";
    fs::create_directories(png.parent_path());
    const auto runs = test::dialog_cases(
        "feedback none",
        {{"state", "ui choose Rodzaj \"💡  Pomysł / zmiana\"", "state", "ui choose Rodzaj \"🐞  Błąd\"", "state",
          "ui choose Rodzaj \"📄  Brakujący format pliku\"", "state", "png " + png.string()}},
        options("body=x", "--context \"plik a.dxf\""), env());
    const auto& r = runs[0];
    ASSERT_EQ(r.size(), 9u);
    const struct {
        std::size_t step;
        bool ticked;
        bool ext;
    } rows[] = {{1, true, false}, {3, false, false}, {5, true, false}, {7, false, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(r[row.step]["line"].dump());
        const json* lb = control(r[row.step], "log_box", LOG_BOX);
        const json* sb = control(r[row.step], "state_box", STATE_BOX);
        ASSERT_TRUE(lb && sb);
        EXPECT_EQ((*lb)["checked"], row.ticked);
        EXPECT_EQ((*sb)["checked"], row.ticked);
        bool ext_visible = false;
        for (const json& f : r[row.step]["fields"])
            if (f.value("placeholder", "") == "np. .step") ext_visible = f.value("visible", false);
        EXPECT_EQ(ext_visible, row.ext);
    }
    // The message follows the boxes: state and log while ticked.
    EXPECT_EQ(r[0]["results"]["message"],
              "\n\n--- stan programu ---\nplik a.dxf\n\n--- log (koniec vellomar_log.txt) ---\n"
              "2026-12-01 10:00:00  INFO   wpis");
    EXPECT_EQ(r[3]["results"]["message"], "");
    bool placeholder = false;
    for (const json& f : r[7]["fields"])
        placeholder |= f.value("placeholder", "") == "Do czego używasz tych plików? (opcjonalnie)";
    EXPECT_TRUE(placeholder);
}

TEST_F(FeedbackProbe, AnEmptyLogDisablesItsBox) {
    const auto runs = test::dialog_cases("feedback none", {{"state", "ui choose Rodzaj \"💡  Pomysł / zmiana\"",
                                                            "ui choose Rodzaj \"🐞  Błąd\"", "state"}},
                                         options("body=x"), env());
    for (std::size_t step : {1u, 4u}) {
        const json* lb = control(runs[0][step], "log_box", EMPTY_LOG_BOX);
        ASSERT_TRUE(lb);
        EXPECT_EQ((*lb)["enabled"], false);
        EXPECT_EQ((*lb)["checked"], false);
        EXPECT_EQ((*control(runs[0][step], "state_box", STATE_BOX))["checked"], true);
    }
}

TEST_F(FeedbackProbe, ChecksBeforeSendingAndThePreview) {
    const auto runs = test::dialog_cases(
        "feedback none",
        {{"ui choose Rodzaj \"📄  Brakujący format pliku\"", "ui click Wyślij"},
         {"ui set Opis ab", "ui click Wyślij"},
         {"ui set Opis \"Zażółć gęślą\"", "ui click \"Pokaż, co zostanie wysłane\""},
         {"ui choose Rodzaj \"💡  Pomysł / zmiana\"", "ui click \"Pokaż, co zostanie wysłane\""}},
        options("body=x", "--context stan"), env());
    const json& ext_box = runs[0][2]["boxes"][0];
    EXPECT_EQ(ext_box["title"], "Zgłoszenie");
    EXPECT_EQ(ext_box["text"], "Podaj rozszerzenie pliku, np. .step");
    const json& short_box = runs[1][2]["boxes"][0];
    EXPECT_EQ(short_box["title"], "Zgłoszenie");
    EXPECT_EQ(short_box["text"], "Opisz krótko, o co chodzi.");
    EXPECT_TRUE(server_.requests().empty());  // nothing was sent
    const json& preview = runs[2][2]["boxes"][0];
    EXPECT_EQ(preview["title"], "Treść zgłoszenia");
    EXPECT_EQ(preview["text"], "Tak wygląda treść, która trafi do Halvern (plus wersja programu i systemu):");
    EXPECT_EQ(preview["details"], "Zażółć gęślą\n\n--- stan programu ---\nstan");
    EXPECT_EQ(preview["informative"], "40 znaków.");
    EXPECT_EQ(runs[3][2]["boxes"][0]["details"], "(pusta)");
    EXPECT_EQ(runs[3][2]["boxes"][0]["informative"], "0 znaków.");
}

TEST_F(FeedbackProbe, ASendHeldBackThenDelivered) {
    std::ofstream(log()) << "2026-12-01 10:00:00  INFO   wpis\n";
    const auto r = test::ui_records("dialog", "feedback none",
                                    "ui set Opis \"Zażółć gęślą jaźń\"\nui set E-mail \" ja@example.org \"\n"
                                    "ui click Wyślij\nstate\nsettle\n",
                                    options("hold=1500&body=" + test::query_value(R"({"status": "OK"})"),
                                            "--context \"plik a.dxf\""),
                                    env());
    ASSERT_EQ(r.size(), 6u);
    // The click answers at once: the server still holds its reply.
    EXPECT_EQ(r[3]["results"]["sending"], true);
    EXPECT_TRUE(r[3]["boxes"].empty());
    const json* busy = control(r[4], "btn_primary", "Wysyłanie…");
    ASSERT_TRUE(busy);
    EXPECT_EQ((*busy)["enabled"], false);
    EXPECT_EQ(r[5]["boxes"][0]["title"], "Dziękuję!");
    EXPECT_EQ(r[5]["boxes"][0]["text"], "Zgłoszenie wysłane. Dzięki za pomoc w rozwoju programu!");
    EXPECT_EQ(r[5]["result"], "accepted");
    const auto reqs = server_.requests();
    ASSERT_EQ(reqs.size(), 1u);
    const std::string body = reqs[0]["body"];
    EXPECT_EQ(body.rfind(R"({"action": "send", "app": "VELLOMAR", "version": "0.53", "os": ")", 0), 0u) << body;
    EXPECT_NE(body.find(R"("type": "bug", "ext": "", "message": "Za\u017c\u00f3\u0142\u0107 g\u0119\u015bl\u0105 )"
                        R"(ja\u017a\u0144\n\n--- stan programu ---\nplik a.dxf\n\n--- log (koniec vellomar_log.txt) ---\n)"),
              std::string::npos)
        << body;
    EXPECT_NE(body.find(R"("email": "ja@example.org"})"), std::string::npos) << body;
    EXPECT_NE(log_text().find("Zgłoszenie: wysyłanie (bug, log: True, stan: True)"), std::string::npos);
}

TEST_F(FeedbackProbe, FailuresKeepTheText) {
    const struct {
        std::string query;
        const char* text;
    } cases[] = {
        {"status=429&body=" + test::query_value(R"({"error": "RATE_LIMIT"})"),
         "Za dużo zgłoszeń w krótkim czasie — spróbuj za godzinę."},
        {"body=" + test::query_value(R"([1, 2])"),
         "Brak połączenia z serwis.test — sprawdź internet i spróbuj ponownie.\n(odpowiedź)"},
    };
    for (const auto& c : cases) {
        const auto r = test::ui_records(
            "dialog", "feedback none",
            "ui choose Rodzaj \"💡  Pomysł / zmiana\"\nui set Opis \"Mój pomysł\"\nui click Wyślij\nsettle\n",
            options(c.query), env());
        ASSERT_EQ(r.size(), 5u);
        const json& box = r[4]["boxes"][0];
        EXPECT_EQ(box["title"], "Nie wysłano");
        EXPECT_EQ(box["text"], std::string(c.text) + "\n\nTreść zgłoszenia została w oknie.");
        EXPECT_EQ(r[4]["open"], true);
        EXPECT_EQ(r[4]["results"]["message"], "Mój pomysł");
        EXPECT_EQ(r[4]["results"]["sending"], false);
        EXPECT_NE(log_text().find("Zgłoszenie: wysyłanie (idea, log: False, stan: False)"), std::string::npos);
    }
}

TEST_F(FeedbackProbe, TheProgramEndsAtOnceWhileTheServerHoldsTheReply) {
    // The server would answer after a minute; the script holds until the
    // server has the request, and the run then ends with the send still
    // under way, without its reply (that the end aborts the send rather than
    // waiting for its time-out is test_feedback.cpp's
    // EndingTheApplicationAbortsARunningSend; `timeout` only keeps a hung
    // run from outliving the test).
    const fs::path arrived = data_.path() / "dotarlo";
    const auto r = test::ui_probe_held(
        "dialog", "feedback none", "ui set Opis \"Coś nie działa\"\nui click Wyślij\nhold " + arrived.string() + "\n",
        options("hold=60000"), env() + " timeout 120", arrived,
        [this](const std::string&) { return !server_.requests().empty(); });
    EXPECT_EQ(r.code, 0) << r.err;
    ASSERT_EQ(r.records.size(), 4u);
    EXPECT_EQ(r.records[3]["results"]["sending"], true);
    EXPECT_EQ(server_.requests().size(), 1u);  // the request was under way
}

}  // namespace
