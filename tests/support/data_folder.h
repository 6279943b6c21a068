// Tests that touch the per-user data folder point OSTRV_DATA at a fresh
// temporary folder for their lifetime, so nothing is written into the home
// folder, and put every environment variable back as it was.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace vm::test {

class ScopedEnv {
public:
    // value none: the variable is unset for the scope.
    ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
        if (const char* v = std::getenv(name_.c_str())) old_ = v;
        if (value) ::setenv(name_.c_str(), value->c_str(), 1);
        else ::unsetenv(name_.c_str());
    }
    ~ScopedEnv() {
        if (old_) ::setenv(name_.c_str(), old_->c_str(), 1);
        else ::unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// A fresh temporary folder, removed with everything in it at the end.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vm_test_XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// OSTRV_DATA pointing at a temporary folder.
class ScopedDataFolder {
public:
    ScopedDataFolder() : env_("OSTRV_DATA", folder_.path().string()) {}
    const std::filesystem::path& path() const { return folder_.path(); }

private:
    TempFolder folder_;
    ScopedEnv env_;
};

}  // namespace vm::test
