// The program's settings store in a temporary folder for a test's
// lifetime (Qt's user scope and XDG_CONFIG_HOME pointed there), and a
// settings file read back as plain text, so a test sees what the program
// stored rather than what Qt keeps in memory.
//
//   test::ScopedSettingsStore store;
//   ... the dialog accepts ...
//   EXPECT_EQ(test::stored_setting(store.file(), "text/height"), "12.5");
#pragma once

#include <QSettings>
#include <QString>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "support/data_folder.h"

namespace vm::test {

// The raw text of "group/key" in a settings file (INI: [group], key=text;
// a key without a group is in [General]); nothing when the file or the key
// is missing.
inline std::optional<std::string> stored_setting(const std::filesystem::path& file, const std::string& path) {
    const auto slash = path.find('/');
    const std::string group = slash == std::string::npos ? "General" : path.substr(0, slash);
    const std::string key = slash == std::string::npos ? path : path.substr(slash + 1);
    std::ifstream in(file);
    if (!in) return std::nullopt;
    std::string line, section;
    while (std::getline(in, line)) {
        if (!line.empty() && line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
        } else if (section == group && line.rfind(key + "=", 0) == 0) {
            return line.substr(key.size() + 1);
        }
    }
    return std::nullopt;
}

class ScopedSettingsStore {
public:
    ScopedSettingsStore() : xdg_("XDG_CONFIG_HOME", (folder_.path() / "config").string()) {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString((folder_.path() / "config").string()));
    }
    // The file of organisation Halvern, application Ostranvelde.
    std::filesystem::path file() const { return folder_.path() / "config" / "Halvern" / "Ostranvelde.conf"; }

private:
    TempFolder folder_;
    ScopedEnv xdg_;
};

// A home folder (`home()`), a data folder and a settings store of a test's
// own, for widgets that reach all three (the file browser and its dialogs).
class ScopedUserFolders {
public:
    ScopedUserFolders() { std::filesystem::create_directories(home()); }
    const std::filesystem::path& path() const { return tmp_.path(); }
    std::filesystem::path home() const { return tmp_.path() / "home"; }
    const ScopedDataFolder& data() const { return data_; }
    const ScopedSettingsStore& store() const { return store_; }

private:
    TempFolder tmp_;
    ScopedDataFolder data_;
    ScopedSettingsStore store_;
    ScopedEnv home_{"HOME", (tmp_.path() / "home").string()};
};

}  // namespace vm::test
