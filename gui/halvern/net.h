// The one way the maker's shared modules talk to the maker's web service:
// a blocking HTTP request for a worker thread, and the short-lived worker
// threads themselves.
//
// The rules hold for every request: HTTPS with the certificate checked
// (nothing turns that off, no certificate error is ignored); plain http
// only for a loopback host (the tests' local server stands in for the
// site); no redirect to an address that breaks the rule, never from https
// to http. A job's thread never outlives the application: `shutdown`
// aborts every running request and joins the threads, so that what the
// libraries keep per thread is released too, and the application calls it
// on its way out (also registered as a post routine).
//
//   net::start_job("halvern-feedback", this, [fields] {
//       auto outcome = ...net::fetch(req)...;         // on the worker thread
//       return [this, outcome] { emit done(...); };   // on the GUI thread, dropped when `this` is gone
//   });
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <stdexcept>
#include <thread>
#include <utility>

class QObject;

namespace vm::halvern::net {

// https with a host, or http on 127.0.0.1, ::1 or localhost.
bool address_allowed(const QUrl& url);

enum class Failure { Address, Connection, Timeout, Certificate, Redirect, Http, Reply, Aborted };

// A request that ended without a reply to read; `kind_name` is the short
// Polish name the messages put in parentheses.
class Error : public std::runtime_error {
public:
    Error(Failure kind, const std::string& message, int status = 0)
        : std::runtime_error(message), kind_(kind), status_(status) {}
    Failure kind() const { return kind_; }
    // The kind's short name; an HTTP failure names its status ("HTTP 500").
    QString kind_name() const;

private:
    Failure kind_;
    int status_;
};

// The short name of a failure kind ("połączenie", "limit czasu" …).
QString kind_name(Failure kind);

// The most of a reply's body any request reads (the feedback report's
// answer, the update check's version file): the rest is never read.
inline constexpr qint64 REPLY_LIMIT = 65536;

struct Request {
    QByteArray method = "GET";
    QUrl url;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int timeout_ms = 10000;
    qint64 max_bytes = REPLY_LIMIT;
};

struct Reply {
    int status = 0;   // the HTTP status (an error status is still a reply)
    QByteArray body;  // at most max_bytes; the rest is never read
};

// Blocking: sends the request from the calling thread and waits for the
// whole reply or the time-out. Throws Error for an address against the
// rule (before anything is sent), no connection, a refused certificate, a
// refused redirect, the time-out and an abort by `shutdown`.
Reply fetch(const Request& request);

// How a job's thread is started: `own_thread` asks the system for one; a
// test hands in one that is refused as the system refuses one (its limit,
// or no address space left for the stack) by throwing std::system_error.
using ThreadStarter = std::thread (*)(std::function<void()> body);
std::thread own_thread(std::function<void()> body);

// Runs `work` on a thread of its own named `thread_name`; the function it
// returns runs on `receiver`'s thread through the event loop, and is
// dropped when the receiver no longer exists. A job whose thread cannot be
// had fails at once as an aborted request, its answer coming on the next
// turn as any other. GUI thread only.
void start_job(const QString& thread_name, QObject* receiver, std::function<std::function<void()>()> work,
               ThreadStarter start_thread = own_thread);

// Aborts every running request and joins every job's thread: when it
// returns, the threads have exited. GUI thread.
void shutdown();

// Jobs whose threads are still running (tests).
int running_jobs();

}  // namespace vm::halvern::net
