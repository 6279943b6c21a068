// Runs a command line through the shell and captures what it printed, or a
// program as a child process that a test may kill.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "support/paths.h"

namespace vm::test {

struct Ran {
    int code = -1;
    std::string out;
};

inline Ran run(const std::string& command) {
    Ran r;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    std::size_t n = 0;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The command prefix that runs a program as an unprivileged user: none for
// a test that is not the superuser; setpriv or runuser otherwise; no value
// when neither is there.
inline std::optional<std::string> as_user() {
    if (::geteuid() != 0) return std::string();
    if (run("command -v setpriv >/dev/null").code == 0)
        return std::string("setpriv --reuid=65534 --regid=65534 --clear-groups ");
    if (run("command -v runuser >/dev/null").code == 0) return std::string("runuser -u nobody -- ");
    return std::nullopt;
}

}  // namespace vm::test

namespace vm::test {

// A child process running a program directly (no shell), its standard
// output readable line by line, for tests that kill it mid-way.
class Child {
public:
    explicit Child(const std::vector<std::string>& argv) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(fds[1], 1);
            ::close(fds[0]);
            ::close(fds[1]);
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execvp(args[0], args.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        out_ = fds[0];
    }
    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            wait();
        }
        if (out_ >= 0) ::close(out_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    // The next line without its line feed; what is left at the end.
    std::string line() {
        std::string s;
        char c = 0;
        while (::read(out_, &c, 1) == 1 && c != '\n') s += c;
        return s;
    }
    void kill_hard() {
        if (pid_ > 0) ::kill(pid_, SIGKILL);
    }
    // Whether it still runs; an ended child is waited for (its output stays
    // readable).
    bool running() {
        if (pid_ <= 0) return false;
        int st = 0;
        if (::waitpid(pid_, &st, WNOHANG) != pid_) return true;
        pid_ = -1;
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? -WTERMSIG(st) : -1;
        return false;
    }
    // Waits for the end; the exit code, or -signal when killed.
    int wait() {
        if (pid_ <= 0) return status_;
        int st = 0;
        while (::waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? -WTERMSIG(st) : -1;
        return status_;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int status_ = -1;
};

}  // namespace vm::test
