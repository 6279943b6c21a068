// The update checker through `vmprobe dialog update`, reading version files
// from the tests' local server: automatic and manual checks, the skipped
// version, the status-bar button, the update dialog's buttons, failures
// (logged; told only to a manual check), checking at start-up switched off,
// a manual request while a check runs. Settings live in the `halvern`/
// `VELLOMAR` store of a temporary configuration folder, the log in a
// temporary data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "support/data_folder.h"
#include "support/local_server.h"
#include "support/ui_probe.h"

using nlohmann::json;

namespace {

namespace fs = std::filesystem;
namespace test = vm::test;

const char* const DIALOG_TITLE = "Vellomar — dostępna aktualizacja";

class UpdateProbe : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir_.path() / "data");
        fs::create_directories(store().parent_path());
    }
    fs::path store() const { return dir_.path() / "config" / "halvern" / "VELLOMAR.conf"; }
    std::string read(const fs::path& p) const {
        std::ifstream in(p);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string log_text() const { return read(dir_.path() / "data" / "vellomar_log.txt"); }
    // The run's records; the version file is `file` with the server's other answers `more`.
    std::vector<json> run(const std::string& script, const std::string& file, const std::string& more = "",
                          const std::string& extra = "") {
        const std::string url = server_.url("/api/vellomar_version.json?body=" + test::query_value(file) + more);
        return test::ui_records(
            "dialog", "update none", script,
            "--url '" + url + "' --hosts halvern.pl,www.halvern.pl --site https://www.halvern.pl " + extra,
            "OSTRV_DATA=" + (dir_.path() / "data").string() + " XDG_CONFIG_HOME=" + (dir_.path() / "config").string());
    }
    test::TempFolder dir_;
    test::LocalServer server_{false};
};

const std::string V054 = R"({"version": "0.54", "date": "2026-12-01", "full_url": "https://www.halvern.pl/V054.exe",
                             "changes": ["Szybsze otwieranie", "<b>pogrubione?</b>"]})";

TEST_F(UpdateProbe, ASkippedVersionOnlyLightsTheButtonOnAnAutomaticCheck) {
    std::ofstream(store()) << "[update]\nskip=0.54\n";
    const auto r =
        run("check\nsettle\ncheck manual\nsettle\nanswer \"⬇  Pobierz\"\nui click \"⬆  Nowa wersja 0.54\"\n", V054);
    ASSERT_EQ(r.size(), 7u);
    // The automatic check: the button, no dialog.
    EXPECT_TRUE(r[2]["boxes"].empty());
    EXPECT_EQ(r[2]["results"]["visible"], true);
    EXPECT_EQ(r[2]["results"]["text"], "⬆  Nowa wersja 0.54");
    EXPECT_EQ(r[2]["results"]["tooltip"], "Dostępna jest wersja 0.54 — kliknij, aby zobaczyć zmiany i pobrać.");
    EXPECT_EQ(r[2]["results"]["info"]["url"], "https://www.halvern.pl/V054.exe");
    EXPECT_EQ(r[2]["results"]["busy"], false);
    // The manual one: the dialog, closed with "Później".
    ASSERT_EQ(r[4]["boxes"].size(), 1u);
    const json& box = r[4]["boxes"][0];
    EXPECT_EQ(box["title"], DIALOG_TITLE);
    EXPECT_EQ(box["text"], "<b>Dostępna jest nowa wersja Vellomar 0.54 z dnia 2026-12-01.</b><br>Twoja wersja: 0.53");
    EXPECT_EQ(box["informative"],
              "<b>Co nowego:</b><ul style='margin-left:-20px'><li>Szybsze otwieranie</li>"
              "<li>&lt;b&gt;pogrubione?&lt;/b&gt;</li></ul><br>Pobierz plik, zamknij program i podmień stary plik EXE "
              "na nowy.");
    EXPECT_EQ(box["buttons"], json::array({"⬇  Pobierz", "Pomiń tę wersję", "Później"}));
    EXPECT_EQ(box["answer"], "Później");
    // The status-bar button opens the dialog; "⬇  Pobierz" hands the link to the browser.
    EXPECT_EQ(r[6]["boxes"][0]["title"], DIALOG_TITLE);
    EXPECT_EQ(r[6]["calls"], json::array({json::array({"desktop", "open_url", "https://www.halvern.pl/V054.exe"})}));
    EXPECT_NE(log_text().find("Aktualizacje: dostępna wersja 0.54 (masz 0.53)"), std::string::npos);
    EXPECT_EQ(server_.requests().size(), 2u);
}

TEST_F(UpdateProbe, SkippingAVersionIsStored) {
    const auto r = run("answer \"Pomiń tę wersję\"\ncheck\nsettle\ncheck\nsettle\n", V054);
    ASSERT_EQ(r.size(), 6u);
    EXPECT_EQ(r[3]["boxes"][0]["title"], DIALOG_TITLE);  // automatic, not yet skipped
    EXPECT_NE(read(store()).find("skip=0.54"), std::string::npos);
    EXPECT_TRUE(r[5]["boxes"].empty());  // skipped now
    EXPECT_EQ(r[5]["results"]["visible"], true);
}

TEST_F(UpdateProbe, TheNewestVersionAndFailures) {
    {
        const auto r = run("check\nsettle\ncheck manual\nsettle\n", R"({"version": "0.53"})");
        EXPECT_TRUE(r[2]["boxes"].empty());
        const json& box = r[4]["boxes"][0];
        EXPECT_EQ(box["title"], "Aktualizacje");
        EXPECT_EQ(box["text"], "Masz najnowszą wersję programu (0.53).");
        EXPECT_EQ(r[4]["results"]["visible"], false);
        EXPECT_EQ(r[4]["results"]["info"], nullptr);
    }
    {
        const auto r = run("check\nsettle\ncheck manual\nsettle\n", "{}", "&status=500");
        EXPECT_TRUE(r[2]["boxes"].empty());  // an automatic check only logs
        const json& box = r[4]["boxes"][0];
        EXPECT_EQ(box["title"], "Aktualizacje");
        EXPECT_EQ(box["text"],
                  "Nie udało się sprawdzić aktualizacji.\nSprawdź połączenie z internetem i spróbuj ponownie.");
        EXPECT_NE(log_text().find("Aktualizacje: sprawdzenie nieudane (HTTP 500: "), std::string::npos);
    }
    {
        run("check\nsettle\n", "[]");
        EXPECT_NE(log_text().find("Aktualizacje: sprawdzenie nieudane (odpowiedź: zły format pliku wersji)"),
                  std::string::npos);
    }
    // A version that looks like markup stays text on the button and in its tooltip.
    {
        const auto r = run("check\nsettle\n", R"({"version": "<i>0.60</i>"})");
        EXPECT_EQ(r[2]["results"]["text"], "⬆  Nowa wersja <i>0.60</i>");
        EXPECT_EQ(r[2]["results"]["tooltip"],
                  "<p>Dostępna jest wersja &lt;i&gt;0.60&lt;/i&gt; — kliknij, aby zobaczyć zmiany i pobrać.</p>");
        EXPECT_EQ(r[2]["boxes"][0]["text"],
                  "<b>Dostępna jest nowa wersja Vellomar &lt;i&gt;0.60&lt;/i&gt;.</b><br>Twoja wersja: 0.53");
    }
    // The version stands in for the program's in the comparison only.
    {
        const auto r = run("check manual\nsettle\n", R"({"version": "0.53"})", "", "--app-version 0.50");
        EXPECT_EQ(r[2]["boxes"][0]["title"], DIALOG_TITLE);
        EXPECT_EQ(r[2]["boxes"][0]["text"], "<b>Dostępna jest nowa wersja Vellomar 0.53.</b><br>Twoja wersja: 0.53");
    }
}

TEST_F(UpdateProbe, StartUpCheckSwitchedOffAndAManualRequestWhileBusy) {
    std::ofstream(store()) << "[update]\nauto=\" False \"\n";
    {
        const auto r = run("start 0\nsettle\ncheck manual\nsettle\n", R"({"version": "0.53"})");
        EXPECT_TRUE(r[2]["boxes"].empty());
        EXPECT_EQ(r[4]["boxes"][0]["text"], "Masz najnowszą wersję programu (0.53).");
        EXPECT_EQ(server_.requests().size(), 1u);  // the manual check alone
    }
    std::ofstream(store()) << "[update]\nauto=yes\n";
    server_.forget();
    {
        // The manual request comes while the automatic check waits for the
        // server: it is ignored, and the running check reports as automatic.
        const auto r = run("start 0\ncheck manual\nsettle\n", V054, "&hold=800");
        EXPECT_EQ(r[1]["results"]["busy"], true);
        EXPECT_EQ(r[2]["results"]["busy"], true);
        EXPECT_EQ(r[3]["results"]["busy"], false);
        EXPECT_EQ(r[3]["boxes"][0]["title"], DIALOG_TITLE);  // automatic, not skipped: the dialog
        EXPECT_EQ(server_.requests().size(), 1u);
    }
}

}  // namespace
