#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "core/services/app_config.h"
#include "support/data_folder.h"

namespace vm {
namespace {

namespace fs = std::filesystem;
using app_config::find_starter;
using app_config::read_version;
using app_config::starter_version;
using app_config::vkey;

void write_config(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

std::string starter(const std::string& version) { return "Vellomar_V" + version + ".cfg"; }
std::string version_line(const std::string& version) { return "x = 1\nAPP_VERSION = \"" + version + "\"\n"; }

TEST(AppConfig, VersionKeysCompareNumerically) {
    EXPECT_EQ(vkey("1.10"), (std::vector<long long>{1, 10}));
    EXPECT_GT(vkey("1.10"), vkey("1.9"));
    EXPECT_GT(vkey("1.0.1"), vkey("1.0"));
    EXPECT_GT(vkey("2"), vkey("1.99.99"));
    EXPECT_EQ(vkey("1.0"), vkey("1.00"));
}

TEST(AppConfig, StartFileNames) {
    struct Case {
        const char* name;
        std::optional<std::string> version;
    };
    const Case cases[] = {
        {"Vellomar_V0.53.cfg", "0.53"},
        {"vellomar_v1.10.CFG", "1.10"},
        {"VELLOMAR_V2.cfg", "2"},
        {"Vellomar_V1.0.1.cfg", "1.0.1"},
        {"Vellomar_V1.10 (kopia).cfg", std::nullopt},
        {"Vellomar_V1.10_beta.cfg", std::nullopt},
        {"Vellomar_V.cfg", std::nullopt},
        {"Vellomar_V1..2.cfg", std::nullopt},
        {"Vellomar_V1.cfg.bak", std::nullopt},
        {"Vellomar_V1.2.txt", std::nullopt},
        {"Stary_Vellomar_V1.2.cfg", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(app_config::starter_name_version(c.name), c.version) << c.name;
}

TEST(AppConfig, VersionLines) {
    struct Case {
        const char* text;
        std::optional<std::string> version;
    };
    const Case cases[] = {
        {"APP_VERSION = \"1.2\"\n", "1.2"},
        {"APP_VERSION='1.2'", "1.2"},
        {"APP_VERSION \t=  \"1.2\"   # wydanie jesienne\r\n", "1.2"},
        {"# APP_VERSION = \"9\"\nAPP_VERSION = \"1.2\"\n", "1.2"},
        {"APP_VERSION = \"1'2\"\nAPP_VERSION = \"3\"\n", "3"},  // a quote inside: not a version line
        {"APP_VERSION = \"1.2'\n", std::nullopt},
        {"APP_VERSION = 1.2\n", std::nullopt},
        {"APP_VERSION = \"1.2\" x\n", std::nullopt},
        {" APP_VERSION = \"1.2\"\n", std::nullopt},
        {"APP_VERSION = \"1.2\"\xff\n", std::nullopt},  // not UTF-8
        {"", std::nullopt},
    };
    const test::TempFolder dir;
    for (const Case& c : cases) {
        write_config(dir.path() / "s.cfg", c.text);
        EXPECT_EQ(read_version(dir.path() / "s.cfg"), c.version) << c.text;
    }
    EXPECT_EQ(read_version(dir.path() / "brak.cfg"), std::nullopt);
}

TEST(AppConfig, NewestValidStartFileGivesTheVersion) {
    const test::TempFolder dir;
    EXPECT_EQ(find_starter(dir.path()), std::nullopt);
    EXPECT_EQ(starter_version(dir.path()), "0.0");

    write_config(dir.path() / starter("1.9"), version_line("1.9"));
    write_config(dir.path() / starter("1.10"), version_line("1.10"));
    EXPECT_EQ(find_starter(dir.path()), dir.path() / starter("1.10"));

    // A newer name whose line disagrees, copies with a suffix and other
    // names are passed over.
    write_config(dir.path() / starter("2.0"), version_line("1.10"));
    write_config(dir.path() / "Vellomar_V3.0 kopia.cfg", version_line("3.0"));
    write_config(dir.path() / "Vellomar_V4.0_test.cfg", version_line("4.0"));
    EXPECT_EQ(starter_version(dir.path()), "1.10");

    // Case of prefix and extension does not matter.
    write_config(dir.path() / "VELLOMAR_v5.1.CFG", version_line("5.1"));
    EXPECT_EQ(starter_version(dir.path()), "5.1");

    const test::TempFolder bad;
    write_config(bad.path() / starter("1.0"), "APP_VERSION = \"1.1\"\n");
    EXPECT_EQ(starter_version(bad.path()), "0.0");
    EXPECT_EQ(find_starter(bad.path() / "brak"), std::nullopt);
}

TEST(AppConfig, IdentityIsSetOnceAtStart) {
    EXPECT_EQ(app_config::app_name(), "Vellomar");
    EXPECT_EQ(app_config::app_code(), "VELLOMAR");
    const std::string first = app_config::app_version();
    EXPECT_FALSE(first.empty());
    app_config::set_identity("VELLOMAR", "Vellomar", "0.53");
    EXPECT_EQ(app_config::app_version(), "0.53");
}

}  // namespace
}  // namespace vm
