#include "gui/halvern/net.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QThread>
#include <QTimer>

#include <memory>
#include <mutex>
#include <vector>

#include "gui/crash.h"

namespace vm::halvern::net {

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

struct Job {
    QThread* thread;
    std::shared_ptr<Cancel> cancel;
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

// Threads that have ended are waited for and deleted (GUI thread).
void reap() {
    std::vector<QThread*> done;
    {
        std::lock_guard lock(jobs().m);
        auto& l = jobs().list;
        for (auto it = l.begin(); it != l.end();) {
            if (it->thread->isFinished()) {
                done.push_back(it->thread);
                it = l.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (QThread* t : done) {
        t->wait();
        delete t;
    }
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

Failure failure_of(QNetworkReply::NetworkError e) {
    switch (e) {
        case QNetworkReply::SslHandshakeFailedError: return Failure::Certificate;
        case QNetworkReply::TimeoutError: return Failure::Timeout;
        case QNetworkReply::InsecureRedirectError:
        case QNetworkReply::TooManyRedirectsError: return Failure::Redirect;
        default: return Failure::Connection;
    }
}

}  // namespace

Reply fetch(const Request& r) {
    if (!address_allowed(r.url))
        throw Error(Failure::Address, "address not allowed: " + r.url.toString().toStdString());

    QNetworkAccessManager manager;
    manager.setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
    QNetworkRequest req(r.url);
    // Nothing of the user's system goes out but what the caller names: the
    // toolkit would otherwise send the system's languages.
    req.setRawHeader("Accept-Language", "*");
    for (const auto& [name, value] : r.headers) req.setRawHeader(name, value);
    req.setMaximumRedirectsAllowed(MAX_REDIRECTS);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    if (r.url.scheme().toLower() == "https") {
        // The default configuration with its trusted authorities; the peer is always verified.
        QSslConfiguration ssl = req.sslConfiguration();
        ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
        req.setSslConfiguration(ssl);
    }

    QEventLoop loop;
    Cancel* cancel = current_cancel;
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

    std::unique_ptr<QNetworkReply> reply(r.method == "GET" ? manager.get(req)
                                                           : manager.sendCustomRequest(req, r.method, r.body));
    reply->setReadBufferSize(r.max_bytes + 1);

    QByteArray body;
    bool cut = false, timed_out = false, redirect_refused = false;
    const auto read_some = [&] {
        if (cut) return;
        body += reply->read(r.max_bytes + 1 - body.size());
        if (body.size() > r.max_bytes) {
            body.truncate(r.max_bytes);
            cut = true;
            loop.quit();
        }
    };
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, read_some);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The address each hop came from (the reply's own may already name the next).
    QUrl from = r.url;
    QObject::connect(reply.get(), &QNetworkReply::redirected, &loop, [&](const QUrl& to) {
        const QUrl target = from.resolved(to);
        const bool down = from.scheme().toLower() == "https" && target.scheme().toLower() != "https";
        if (address_allowed(target) && !down) {
            from = target;
            emit reply->redirectAllowed();
        } else {
            redirect_refused = true;
            loop.quit();
        }
    });
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timed_out = true;
        loop.quit();
    });
    timer.start(r.timeout_ms);

    if (!reply->isFinished()) loop.exec();
    timer.stop();

    const auto stop = [&] {
        reply->disconnect(&loop);
        reply->abort();
    };
    bool cancelled = false;
    if (cancel) {
        std::lock_guard lock(cancel->m);
        cancelled = cancel->cancelled;
    }
    if (cancelled) {
        stop();
        throw Error(Failure::Aborted, "aborted");
    }
    if (redirect_refused) {
        stop();
        throw Error(Failure::Redirect, "redirect refused");
    }
    if (timed_out && !cut) {
        stop();
        throw Error(Failure::Timeout, "no reply within " + std::to_string(r.timeout_ms / 1000) + " s");
    }
    if (!cut) read_some();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (cut) {
        stop();
    } else if (reply->error() != QNetworkReply::NoError && !status.isValid()) {
        throw Error(failure_of(reply->error()), reply->errorString().toStdString());
    }
    if (!status.isValid()) throw Error(Failure::Connection, "no HTTP status");
    return Reply{status.toInt(), body};
}

void start_job(const QString& thread_name, QObject* receiver, std::function<std::function<void()>()> work) {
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
    QThread* t = QThread::create([relay, result, cancel, work = std::move(work)] {
        current_cancel = cancel.get();
        // Anything but the request's own failures goes to the crash handling.
        crash::guarded([&] { *result = work(); })();
        current_cancel = nullptr;
        emit relay->done();
        delete relay;
    });
    t->setObjectName(thread_name);
    relay->moveToThread(t);
    {
        std::lock_guard lock(jobs().m);
        jobs().list.push_back(Job{t, cancel});
        if (!jobs().post_routine) {
            jobs().post_routine = true;
            qAddPostRoutine(post_routine);
        }
    }
    t->start();
}

void shutdown() {
    std::vector<Job> all;
    {
        std::lock_guard lock(jobs().m);
        all.swap(jobs().list);
    }
    for (Job& j : all) j.cancel->abort();
    for (Job& j : all) {
        j.thread->wait();
        delete j.thread;
    }
}

int running_jobs() {
    std::lock_guard lock(jobs().m);
    int n = 0;
    for (const Job& j : jobs().list) n += j.thread->isFinished() ? 0 : 1;
    return n;
}

}  // namespace vm::halvern::net

#include "net.moc"
