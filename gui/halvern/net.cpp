#include "gui/halvern/net.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "gui/crash.h"

namespace vm::halvern::net {

class JobRelay;

namespace {

constexpr int MAX_REDIRECTS = 5;

// How a running request is stopped from the GUI thread: the flag, and the
// request's event loop (on the worker thread) told to quit.
struct Cancel {
    std::mutex m;
    bool cancelled = false;
    QEventLoop* loop = nullptr;

    void abort() {
        std::lock_guard lock(m);
        cancelled = true;
        if (loop) QMetaObject::invokeMethod(loop, "quit", Qt::QueuedConnection);
    }
};

// The job whose thread is running here (none on threads that are no job's).
thread_local Cancel* current_cancel = nullptr;

// A job's thread is a joinable std::thread rather than a QThread: waiting for
// a QThread ends when its function returns, before the thread exits and the
// libraries release what they keep per thread (the TLS library's error queue
// and random generators). Joined, the thread is gone with all of it, so a
// process that ends right after `shutdown` leaves nothing half released.
// Qt adopts the thread for the request's sockets and event loop.
struct Job {
    std::thread thread;
    std::shared_ptr<Cancel> cancel;
    std::shared_ptr<std::atomic<bool>> finished;
    JobRelay* relay;  // lives in the GUI thread, deleted there once the thread is joined
};

struct Jobs {
    std::mutex m;
    std::vector<Job> list;
    bool post_routine = false;
};

Jobs& jobs() {
    // Never destroyed: a thread ending during the statics' destruction still finds it.
    static Jobs* j = new Jobs;
    return *j;
}

// Joins a job's thread and deletes its relay (GUI thread).
void end_job(Job& j);

// Threads that have ended are joined (GUI thread).
void reap() {
    std::vector<Job> done;
    {
        std::lock_guard lock(jobs().m);
        auto& l = jobs().list;
        for (auto it = l.begin(); it != l.end();) {
            if (*it->finished) {
                done.push_back(std::move(*it));
                it = l.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (Job& j : done) end_job(j);
}

void post_routine() { shutdown(); }

}  // namespace

// The relay that carries a job's outcome from its thread to the receiver:
// a queued signal, which Qt drops when the receiver is gone.
class JobRelay : public QObject {
    Q_OBJECT
signals:
    void done();
};

namespace {

void end_job(Job& j) {
    if (j.thread.joinable()) j.thread.join();  // none when it could not start
    delete j.relay;
}

}  // namespace

bool address_allowed(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == "https") return true;
    if (scheme != "http") return false;
    const QString host = url.host().toLower();
    return host == "127.0.0.1" || host == "::1" || host == "localhost";
}

QString kind_name(Failure kind) {
    switch (kind) {
        case Failure::Address: return "niedozwolony adres";
        case Failure::Connection: return "połączenie";
        case Failure::Timeout: return "limit czasu";
        case Failure::Certificate: return "certyfikat";
        case Failure::Redirect: return "przekierowanie";
        case Failure::Http: return "HTTP";
        case Failure::Reply: return "odpowiedź";
        case Failure::Aborted: return "przerwano";
    }
    return {};
}

QString Error::kind_name() const {
    if (kind_ == Failure::Http && status_ > 0) return net::kind_name(kind_) + " " + QString::number(status_);
    return net::kind_name(kind_);
}

namespace {

// One request and its reply over a connection of its own, read here rather
// than through the toolkit's HTTP layer: that layer reads a reply on a
// thread of its own for as long as bytes come, past any read-buffer limit
// (a reply that never ends was read to the time-out, hundreds of megabytes
// from a fast server). Here the socket's buffer is bounded, so the system
// holds the sender back, and the connection is dropped at the limit.
struct Hop {
    int status = 0;
    QByteArray location;  // of a redirect
    QByteArray body;      // decoded, at most max_bytes
    bool cut = false;     // the body went on past max_bytes
};

// Longest status line and header block taken: a reply's head is small.
constexpr qsizetype MAX_HEAD = 64 * 1024;
// The socket's read buffer: what the program holds before the system stops
// taking bytes from the network.
constexpr qint64 SOCKET_BUFFER = 64 * 1024;

// The reply's framing, read as its bytes come.
class ReplyReader {
public:
    explicit ReplyReader(qint64 max_bytes) : max_(max_bytes) {}

    // Takes the bytes read; false when the reply cannot be HTTP.
    bool feed(const QByteArray& bytes) {
        in_ += bytes;
        while (!done_) {
            const Progress p = state_ == State::Head ? head() : state_ == State::Chunked ? chunk() : plain();
            if (p == Progress::Bad) return false;
            if (p == Progress::Wait) break;
        }
        return true;
    }
    // The connection ended: a reply read until the end is complete.
    void end() {
        if (state_ == State::UntilEnd) done_ = true;
    }
    bool done() const { return done_; }
    bool has_status() const { return hop_.status > 0; }
    Hop& hop() { return hop_; }

private:
    enum class State { Head, Length, Chunked, UntilEnd };
    enum class Progress { More, Wait, Bad };

    qint64 max_;
    QByteArray in_;
    State state_ = State::Head;
    qint64 left_ = 0;        // of the body (Length) or of the chunk (Chunked)
    bool in_chunk_ = false;  // inside a chunk's data and its line end
    bool trailers_ = false;  // after the last chunk
    bool done_ = false;
    Hop hop_;

    void take(const QByteArray& data) {
        hop_.body += data;
        if (hop_.body.size() > max_) {
            hop_.body.truncate(max_);
            hop_.cut = true;
            done_ = true;
        }
    }

    Progress head() {
        const qsizetype end = in_.indexOf("\r\n\r\n");
        if (end < 0) return in_.size() > MAX_HEAD ? Progress::Bad : Progress::Wait;
        const QList<QByteArray> lines = in_.left(end).split('\n');
        in_.remove(0, end + 4);
        const QList<QByteArray> status = lines[0].trimmed().split(' ');
        bool ok = false;
        const int code = status.size() >= 2 && status[0].startsWith("HTTP/1.") ? status[1].toInt(&ok) : 0;
        if (!ok || code < 100 || code > 999) return Progress::Bad;
        if (code < 200) return Progress::More;  // an interim reply: the real one follows
        hop_.status = code;
        bool chunked = false;
        std::optional<qint64> length;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon <= 0) continue;
            const QByteArray name = lines[i].left(colon).trimmed().toLower();
            const QByteArray value = lines[i].mid(colon + 1).trimmed();
            if (name == "transfer-encoding" && value.toLower().contains("chunked")) chunked = true;
            if (name == "content-length") {
                const qint64 n = value.toLongLong(&ok);
                if (!ok || n < 0) return Progress::Bad;
                length = n;
            }
            if (name == "location") hop_.location = value;
        }
        if (code == 204 || code == 304) {
            done_ = true;
        } else if (chunked) {
            state_ = State::Chunked;
        } else if (length) {
            state_ = State::Length;
            left_ = *length;
            done_ = left_ == 0;
        } else {
            state_ = State::UntilEnd;
        }
        return Progress::More;
    }

    Progress plain() {
        if (in_.isEmpty()) return Progress::Wait;
        QByteArray data = state_ == State::Length ? in_.left(left_) : in_;
        in_.remove(0, data.size());
        if (state_ == State::Length) {
            left_ -= data.size();
            if (left_ == 0) done_ = true;
        }
        take(data);
        return Progress::More;
    }

    Progress chunk() {
        if (in_chunk_) {
            if (left_ > 0) {
                if (in_.isEmpty()) return Progress::Wait;
                const QByteArray data = in_.left(left_);
                in_.remove(0, data.size());
                left_ -= data.size();
                take(data);
                return Progress::More;
            }
            if (in_.size() < 2) return Progress::Wait;
            if (!in_.startsWith("\r\n")) return Progress::Bad;
            in_.remove(0, 2);
            in_chunk_ = false;
            return Progress::More;
        }
        const qsizetype eol = in_.indexOf("\r\n");
        if (eol < 0) return in_.size() > MAX_HEAD ? Progress::Bad : Progress::Wait;
        const QByteArray line = in_.left(eol);
        in_.remove(0, eol + 2);
        if (trailers_) {
            if (line.isEmpty()) done_ = true;
            return Progress::More;
        }
        bool ok = false;
        const qint64 size = line.split(';').first().trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0) return Progress::Bad;
        if (size == 0) {
            trailers_ = true;
        } else {
            left_ = size;
            in_chunk_ = true;
        }
        return Progress::More;
    }
};

QByteArray request_bytes(const QUrl& url, const QByteArray& method, const Request& r, const QByteArray& body) {
    QByteArray target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (target.isEmpty() || target[0] != '/') target.prepend('/');
    const bool tls = url.scheme().toLower() == "https";
    QByteArray host = url.host(QUrl::FullyEncoded).toUtf8();
    if (host.contains(':')) host = "[" + host + "]";
    if (url.port() > 0 && url.port() != (tls ? 443 : 80)) host += ":" + QByteArray::number(url.port());
    QByteArray out = method + " " + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    // Nothing of the user's system goes out but what the caller names.
    out += "Accept-Language: *\r\nConnection: close\r\n";
    for (const auto& [name, value] : r.headers) out += name + ": " + value + "\r\n";
    if (!body.isEmpty() || method != "GET") out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    return out + "\r\n" + body;
}

// One hop: the request to `url`, its reply read to max_bytes. Throws Error.
Hop exchange(const QUrl& url, const QByteArray& method, const QByteArray& body, const Request& r,
             const QDeadlineTimer& deadline) {
    const bool tls = url.scheme().toLower() == "https";
    Cancel* cancel = current_cancel;
    // An aborted job makes no socket (nor loads the TLS library for one).
    if (cancel) {
        std::lock_guard lock(cancel->m);
        if (cancel->cancelled) throw Error(Failure::Aborted, "aborted");
    }
    QSslSocket socket;
    socket.setReadBufferSize(SOCKET_BUFFER);
    QEventLoop loop;
    if (cancel) {
        std::lock_guard lock(cancel->m);
        if (cancel->cancelled) throw Error(Failure::Aborted, "aborted");
        cancel->loop = &loop;
    }
    struct Unhook {
        Cancel* c;
        ~Unhook() {
            if (!c) return;
            std::lock_guard lock(c->m);
            c->loop = nullptr;
        }
    } unhook{cancel};

    ReplyReader reader(r.max_bytes);
    std::optional<Error> failed;
    bool ended = false;
    const auto fail = [&](Failure kind, const std::string& why) {
        if (!failed) failed.emplace(kind, why);
        loop.quit();
    };
    const auto read = [&] {
        if (!reader.feed(socket.readAll())) fail(Failure::Reply, "not an HTTP reply");
        if (reader.done()) loop.quit();
    };
    const auto send = [&] { socket.write(request_bytes(url, method, r, body)); };
    QObject::connect(&socket, &QAbstractSocket::readyRead, &loop, read);
    QObject::connect(&socket, &QAbstractSocket::disconnected, &loop, [&] {
        read();
        ended = true;
        reader.end();
        loop.quit();
    });
    QObject::connect(&socket, &QAbstractSocket::errorOccurred, &loop, [&](QAbstractSocket::SocketError e) {
        switch (e) {
            case QAbstractSocket::RemoteHostClosedError: return;  // the end of the reply (disconnected)
            case QAbstractSocket::SslHandshakeFailedError:
            case QAbstractSocket::SslInternalError:
            case QAbstractSocket::SslInvalidUserDataError:
                return fail(Failure::Certificate, socket.errorString().toStdString());
            case QAbstractSocket::SocketTimeoutError: return fail(Failure::Timeout, "socket time-out");
            default: return fail(Failure::Connection, socket.errorString().toStdString());
        }
    });
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop,
                     [&] { fail(Failure::Timeout, "no reply within " + std::to_string(r.timeout_ms / 1000) + " s"); });
    timer.start(std::max<qint64>(deadline.remainingTime(), 0));
    if (tls) {
        // The default configuration with its trusted authorities; the peer
        // is always verified, and nothing is written before it is.
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
        socket.setSslConfiguration(ssl);
        QObject::connect(&socket, &QSslSocket::encrypted, &loop, send);
        socket.connectToHostEncrypted(url.host(), static_cast<quint16>(url.port(443)));
    } else {
        QObject::connect(&socket, &QAbstractSocket::connected, &loop, send);
        socket.connectToHost(url.host(), static_cast<quint16>(url.port(80)));
    }
    loop.exec();
    timer.stop();
    socket.disconnect(&loop);
    socket.abort();

    if (cancel) {
        std::lock_guard lock(cancel->m);
        if (cancel->cancelled) throw Error(Failure::Aborted, "aborted");
    }
    // A reply cut at the limit is a reply, whatever came after.
    if (reader.hop().cut) return std::move(reader.hop());
    if (failed) throw *failed;
    if (!reader.has_status()) throw Error(Failure::Connection, "connection closed without a reply");
    if (!reader.done() && !ended) throw Error(Failure::Connection, "reply not complete");
    return std::move(reader.hop());
}

bool is_redirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

Reply fetch(const Request& r) {
    if (!address_allowed(r.url))
        throw Error(Failure::Address, "address not allowed: " + r.url.toString().toStdString());
    const QDeadlineTimer deadline(r.timeout_ms);
    QUrl url = r.url;
    QByteArray method = r.method;
    QByteArray body = r.body;
    for (int hops = 0;; ++hops) {
        Hop hop = exchange(url, method, body, r, deadline);
        if (!is_redirect(hop.status) || hop.location.isEmpty() || hop.cut)
            return Reply{hop.status, std::move(hop.body)};
        // A redirect is followed only within the address rule and never
        // from https to anything less.
        const QUrl target = url.resolved(QUrl::fromEncoded(hop.location));
        const bool down = url.scheme().toLower() == "https" && target.scheme().toLower() != "https";
        if (hops >= MAX_REDIRECTS || !address_allowed(target) || down)
            throw Error(Failure::Redirect, "redirect refused");
        // As browsers do: after 303, and after 301 or 302 of a POST, the
        // next request asks without a body.
        if (hop.status == 303 || ((hop.status == 301 || hop.status == 302) && method == "POST")) {
            method = "GET";
            body.clear();
        }
        url = target;
    }
}

std::thread own_thread(std::function<void()> body) { return std::thread(std::move(body)); }

void start_job(const QString& thread_name, QObject* receiver, std::function<std::function<void()>()> work,
               ThreadStarter start_thread) {
    reap();
    auto* relay = new JobRelay;
    auto result = std::make_shared<std::function<void()>>();
    QObject::connect(
        relay, &JobRelay::done, receiver,
        [result] {
            if (*result) (*result)();
        },
        Qt::QueuedConnection);
    auto cancel = std::make_shared<Cancel>();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    const auto run = [relay, result, cancel, finished, work = std::move(work)] {
        current_cancel = cancel.get();
        // Anything but the request's own failures goes to the crash handling.
        crash::guarded([&] { *result = work(); })();
        current_cancel = nullptr;
        emit relay->done();
        *finished = true;
    };
    std::thread t;
    try {
        t = start_thread([thread_name, run] {
            QThread::currentThread()->setObjectName(thread_name);
            run();
        });
    } catch (const std::system_error&) {
        // No thread to be had (the system's limit, or no address space left
        // for its stack, as when a huge drawing fills it): the request fails
        // at once as an aborted one, here, before anything is sent, and its
        // answer comes as any other on the next turn.
        cancel->cancelled = true;
        run();
    }
    std::lock_guard lock(jobs().m);
    jobs().list.push_back(Job{std::move(t), cancel, finished, relay});
    if (!jobs().post_routine) {
        jobs().post_routine = true;
        qAddPostRoutine(post_routine);
    }
}

void shutdown() {
    std::vector<Job> all;
    {
        std::lock_guard lock(jobs().m);
        all.swap(jobs().list);
    }
    for (Job& j : all) j.cancel->abort();
    for (Job& j : all) end_job(j);
}

int running_jobs() {
    std::lock_guard lock(jobs().m);
    int n = 0;
    for (const Job& j : jobs().list) n += *j.finished ? 0 : 1;
    return n;
}

}  // namespace vm::halvern::net

#include "net.moc"
