// The feedback module against the tests' local server: the request on the
// wire, the reply rules (byte-order mark, error status, lists and other
// non-objects, cut replies), the error texts, HTTPS with a certificate that
// is trusted or not, the address and redirect rules, and the abort of a
// running send when the application ends, with every job's thread gone.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QThread>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "gui/halvern/feedback.h"
#include "gui/halvern/net.h"
#include "tests/gui/halvern/halvern_fixture.h"

using nlohmann::json;

namespace {

using namespace vm;
using halvern::net::Failure;

class Feedback : public test::HalvernServer {
protected:
    // The worker's outcome for a send to `url`.
    std::pair<bool, QString> send_to(const std::string& url, const halvern::FeedbackFields& f = fields()) {
        halvern::Site s = halvern::site();
        s.feedback_url = QString::fromStdString(url);
        s.name = "serwis.test";
        test::ScopedSite site(s);
        halvern::FeedbackWorker w;
        QSignalSpy spy(&w, &halvern::FeedbackWorker::done);
        w.run(f);
        EXPECT_TRUE(spy.wait(20000));
        if (spy.isEmpty()) return {false, "(nothing)"};
        return {spy[0][0].toBool(), spy[0][1].toString()};
    }
    static halvern::FeedbackFields fields() {
        return {"VELLOMAR", "0.53", "bug", "Zażółć gęślą jaźń 🐞", " a@b.pl", ""};
    }
    static std::string reply(const std::string& query) {
        return server().url("/api/feedback.php?" + query);
    }
    static QString connection(const QString& kind) {
        return "Brak połączenia z serwis.test — sprawdź internet i spróbuj ponownie.\n(" + kind + ")";
    }
};

TEST(FeedbackBody, MembersInOrderWithEveryLetterBeyondAsciiEscaped) {
    const QByteArray body = halvern::request_body(
        {"VELLOMAR", "0.53", "format", "Zażółć \"x\"\n🐞", "ja@przykład.pl", ".step"}, "Linux 6.1 (#1)");
    EXPECT_EQ(body.toStdString(),
              R"j({"action": "send", "app": "VELLOMAR", "version": "0.53", "os": "Linux 6.1 (#1)", "type": "format", )j"
              R"j("ext": ".step", "message": "Za\u017c\u00f3\u0142\u0107 \"x\"\n\ud83d\udc1e", )j"
              R"j("email": "ja@przyk\u0142ad.pl"})j");
    for (char c : body) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
}

TEST(FeedbackBody, SystemInfoIsShortAndNeverEmpty) {
    const QString os = halvern::system_info();
    EXPECT_FALSE(os.isEmpty());
    EXPECT_LE(os.toStdU32String().size(), 80u);
}

TEST(FeedbackErrors, TextsOfReplies) {
    const struct {
        const char* reply;
        const char* text;
    } cases[] = {
        {R"({"error": "RATE_LIMIT"})", "Za dużo zgłoszeń w krótkim czasie — spróbuj za godzinę."},
        {R"({"error": "BAD_EMAIL"})", "Nieprawidłowy adres e-mail."},
        {R"({"error": "BAD_EXT"})", "Nieprawidłowe rozszerzenie — np. .step albo .igs"},
        {R"({"status": "ERR"})", "Serwer odrzucił zgłoszenie (błąd)."},
        {R"({"status": "ERR", "error": ""})", "Serwer odrzucił zgłoszenie (błąd)."},
        {R"({"error": "SPAM"})", "Serwer odrzucił zgłoszenie (SPAM)."},
        {R"({"error": "<b>x</b>"})", "Serwer odrzucił zgłoszenie (<b>x</b>)."},
        {R"({"error": 7})", "Serwer odrzucił zgłoszenie (7)."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(halvern::error_text(nlohmann::ordered_json::parse(c.reply)).toStdString(), c.text) << c.reply;
}

TEST_F(Feedback, TheRequestOnTheWire) {
    server().forget();
    const auto [ok, message] = send_to(reply("body=" + test::query_value(R"({"status": "OK"})")));
    EXPECT_TRUE(ok);
    EXPECT_EQ(message, "");
    const auto reqs = server().requests();
    ASSERT_EQ(reqs.size(), 1u);
    const json& r = reqs[0];
    EXPECT_EQ(r["method"], "POST");
    EXPECT_EQ(r["headers"]["Content-Type"], "application/json");
    EXPECT_EQ(r["headers"]["User-Agent"], "VELLOMAR/0.53");
    const std::string body = r["body"];
    EXPECT_EQ(body.rfind(R"({"action": "send", "app": "VELLOMAR", "version": "0.53", "os": ")", 0), 0u) << body;
    EXPECT_NE(body.find(R"(, "type": "bug", "ext": "", "message": "Za\u017c\u00f3\u0142\u0107 )"
                        R"(g\u0119\u015bl\u0105 ja\u017a\u0144 \ud83d\udc1e", "email": " a@b.pl"})"),
              std::string::npos)
        << body;
    // Nothing beyond what the user sees: no key, token or cookie.
    for (const char* h : {"Authorization", "Cookie"}) EXPECT_FALSE(r["headers"].contains(h)) << h;
}

TEST_F(Feedback, OutcomesOfReplies) {
    const std::string ok_body = test::query_value(R"({"status": "OK"})");
    const struct {
        std::string query;
        bool ok;
        QString message;
    } cases[] = {
        {"body=" + ok_body, true, ""},
        {"bom=1&body=" + ok_body, true, ""},
        {"status=429&body=" + test::query_value(R"({"error": "RATE_LIMIT"})"), false,
         "Za dużo zgłoszeń w krótkim czasie — spróbuj za godzinę."},
        {"status=500&body=" + test::query_value(R"({"status": "OK"})"), true, ""},  // read under an error status
        {"body=" + test::query_value(R"({"status": "NO"})"), false, "Serwer odrzucił zgłoszenie (błąd)."},
        {"body=" + test::query_value(R"({"status": "ok"})"), false, "Serwer odrzucił zgłoszenie (błąd)."},
        {"body=" + test::query_value(R"(["OK"])"), false, connection("odpowiedź")},
        {"body=" + test::query_value(R"("OK")"), false, connection("odpowiedź")},
        {"body=hello", false, connection("odpowiedź")},
        {"status=502&body=Bad+gateway", false, connection("HTTP 502")},
        {"big=70000", false, connection("odpowiedź")},  // cut at 65 536 bytes: no longer JSON
        {"close=1", false, connection("połączenie")},
    };
    for (const auto& c : cases) {
        const auto [ok, message] = send_to(reply(c.query));
        EXPECT_EQ(ok, c.ok) << c.query;
        EXPECT_EQ(message, c.message) << c.query;
    }
}

// A reply that never ends is read to the same limit as the update check's
// version file and no further: the send fails at once as an unreadable
// reply (not after the time-out), and the server could push no more than
// what fills the connection's buffers past the limit.
TEST_F(Feedback, AnEndlessReplyIsCutAtTheLimitOfTheUpdateCheck) {
    EXPECT_EQ(halvern::REPLY_LIMIT, halvern::net::REPLY_LIMIT);
    // Cut, the text is no JSON: a failed reply, under an error status that
    // status.
    const std::pair<const char*, const char*> cases[] = {{"200", "odpowiedź"}, {"500", "HTTP 500"}};
    for (const auto& [status, kind] : cases) {
        SCOPED_TRACE(status);
        server().forget();
        const auto [ok, message] = send_to(reply(std::string("endless=1&status=") + status));
        EXPECT_FALSE(ok);
        EXPECT_EQ(message, connection(kind));
        // The server notes what it sent once the client has gone.
        long long sent = -1;
        for (int i = 0; i < 500 && sent < 0; ++i) {
            for (const json& r : server().requests())
                if (r.contains("endless_sent")) sent = r["endless_sent"].get<long long>();
            if (sent < 0) QThread::msleep(20);
        }
        EXPECT_GE(sent, 0) << "the server never saw the client go";
        EXPECT_LT(sent, 32ll << 20);
    }
}

TEST_F(Feedback, NothingListeningIsAConnectionFailure) {
    // A port the local server held and let go of: nothing listens there now.
    int port = 0;
    {
        test::LocalServer gone(false);
        port = gone.port();
    }
    const auto [ok, message] = send_to("http://127.0.0.1:" + std::to_string(port) + "/api/feedback.php");
    EXPECT_FALSE(ok);
    EXPECT_EQ(message, connection("połączenie"));
}

TEST_F(Feedback, HttpsNeedsATrustedCertificate) {
    const std::string url = server().https_url("/api/feedback.php?body=" + test::query_value(R"({"status": "OK"})"));
    server().forget();
    {
        const auto [ok, message] = send_to(url);  // a self-signed certificate nobody trusts
        EXPECT_FALSE(ok);
        EXPECT_EQ(message, connection("certyfikat"));
        EXPECT_TRUE(server().requests().empty());  // nothing was sent
    }
    {
        test::ScopedTrust trust(server().cert());
        const auto [ok, message] = send_to(url);
        EXPECT_TRUE(ok) << message.toStdString();
        ASSERT_EQ(server().requests().size(), 1u);
        EXPECT_EQ(server().requests()[0]["headers"]["User-Agent"], "VELLOMAR/0.53");
        // The certificate names 127.0.0.1 and localhost, not another host name.
        const auto [ok2, message2] =
            send_to(server().https_url("/api/feedback.php", "localhost.localdomain"));
        EXPECT_FALSE(ok2);
    }
}

TEST_F(Feedback, RedirectsOnlyWithinTheAddressRule) {
    test::ScopedTrust trust(server().cert());
    const std::string ok_body = test::query_value(R"({"status": "OK"})");
    const std::string plain_ok = server().url("/api/feedback.php?body=" + ok_body);
    const struct {
        std::string url;
        bool ok;
    } cases[] = {
        // http on loopback to http on loopback: allowed (the tests' stand-in)
        {server().url("/r?redirect=" + test::query_value(plain_ok)), true},
        // https to http: never, not even on loopback
        {server().https_url("/r?redirect=" + test::query_value(plain_ok)), false},
        // to plain http elsewhere: never (refused before anything is sent there)
        {server().url("/r?redirect=" + test::query_value("http://10.255.255.1/api/feedback.php")), false},
    };
    for (const auto& c : cases) {
        const auto [ok, message] = send_to(c.url);
        EXPECT_EQ(ok, c.ok) << c.url;
        if (!c.ok) {
            EXPECT_EQ(message, connection("przekierowanie")) << c.url;
        }
    }
}

TEST(NetAddress, HttpsOrPlainHttpOnALoopbackHost) {
    const struct {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://www.halvern.pl/api/feedback.php", true},
        {"HTTPS://example.org/x", true},
        {"http://127.0.0.1:8080/x", true},
        {"http://localhost/x", true},
        {"http://LOCALHOST:1/x", true},
        {"http://[::1]:9/x", true},
        {"http://www.halvern.pl/api/feedback.php", false},
        {"http://127.0.0.2/x", false},
        {"http://10.0.0.1/x", false},
        {"http://localhost.example.org/x", false},
        {"ftp://127.0.0.1/x", false},
        {"file:///etc/passwd", false},
        {"https:///x", false},
        {"", false},
        {"nonsense", false},
    };
    for (const auto& c : cases) EXPECT_EQ(halvern::net::address_allowed(QUrl(c.url)), c.allowed) << c.url;
}

TEST(NetAddress, AnAddressAgainstTheRuleFailsBeforeAnythingIsSent) {
    halvern::net::Request r;
    r.url = QUrl("http://10.255.255.1/api/feedback.php");  // never reached: refused before any connection
    try {
        halvern::net::fetch(r);
        FAIL() << "fetched";
    } catch (const halvern::net::Error& e) {
        EXPECT_EQ(e.kind(), Failure::Address);
        EXPECT_EQ(e.kind_name(), "niedozwolony adres");
    }
}

TEST_F(Feedback, TheTimeOutEndsAHeldReply) {
    halvern::net::Request r;
    // The server holds its reply far longer than any load could delay the
    // client, so only the time-out can end the fetch.
    r.url = QUrl(QString::fromStdString(reply("hold=60000")));
    r.timeout_ms = 200;
    try {
        halvern::net::fetch(r);
        FAIL() << "fetched";
    } catch (const halvern::net::Error& e) {
        EXPECT_EQ(e.kind(), Failure::Timeout);
    }
}

TEST_F(Feedback, EndingTheApplicationAbortsARunningSend) {
    halvern::Site s = halvern::site();
    s.feedback_url = QString::fromStdString(reply("hold=60000"));
    test::ScopedSite site(s);
    halvern::FeedbackWorker w;
    QString message;
    QObject::connect(&w, &halvern::FeedbackWorker::done, [&](bool, const QString& m) { message = m; });
    w.run(fields());
    // Until the server has the request, so the abort meets a request in flight.
    for (int i = 0; i < 2000 && server().requests().empty(); ++i) QThread::msleep(10);
    ASSERT_FALSE(server().requests().empty()) << "the request never reached the server";
    server().forget();
    halvern::net::shutdown();  // what the application does on its way out
    EXPECT_EQ(halvern::net::running_jobs(), 0);
    QCoreApplication::processEvents();
    // Aborted, not timed out: the thread did not wait for the server.
    EXPECT_TRUE(message.endsWith("(przerwano)")) << message.toStdString();
}

TEST_F(Feedback, AResultForAWorkerAlreadyGoneIsDropped) {
    halvern::Site s = halvern::site();
    s.feedback_url = QString::fromStdString(reply("hold=300&body=" + test::query_value(R"({"status": "OK"})")));
    test::ScopedSite site(s);
    bool delivered = false;
    {
        halvern::FeedbackWorker w;
        QObject::connect(&w, &halvern::FeedbackWorker::done, [&] { delivered = true; });
        w.run(fields());
    }
    for (int i = 0; i < 2000 && halvern::net::running_jobs() > 0; ++i) QThread::msleep(10);
    QCoreApplication::processEvents();
    EXPECT_EQ(halvern::net::running_jobs(), 0);
    EXPECT_FALSE(delivered);
}

}  // namespace

namespace {

// Several sends at once, each on a thread of its own, each outcome to its
// own worker; the job list is shared by all of them.
TEST_F(Feedback, SeveralSendsAtOnce) {
    halvern::Site s = halvern::site();
    s.feedback_url = QString::fromStdString(
        server().url("/api/feedback.php?hold=200&body=" + test::query_value(R"({"status": "OK"})")));
    test::ScopedSite site(s);
    constexpr int N = 6;
    std::vector<std::unique_ptr<halvern::FeedbackWorker>> workers;
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (int i = 0; i < N; ++i) {
        workers.push_back(std::make_unique<halvern::FeedbackWorker>());
        spies.push_back(std::make_unique<QSignalSpy>(workers.back().get(), &halvern::FeedbackWorker::done));
        halvern::FeedbackFields f = fields();
        f.message = QString("zgłoszenie %1").arg(i);
        workers.back()->run(f);
    }
    for (auto& spy : spies) {
        if (spy->isEmpty()) {
            EXPECT_TRUE(spy->wait(20000));
        }
        ASSERT_EQ(spy->size(), 1);
        EXPECT_TRUE((*spy)[0][0].toBool());
    }
    halvern::net::shutdown();
    EXPECT_EQ(halvern::net::running_jobs(), 0);
}

}  // namespace

namespace {

// Set by a job thread's thread-local object as the thread exits.
std::atomic<bool> job_thread_released{false};

struct JobThreadState {
    ~JobThreadState() {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        job_thread_released = true;
    }
};

// What libraries keep per thread (the TLS library's error queue and random
// generators among them) is released as the thread exits, after the job's
// function has returned. The application ends right after shutdown, so
// shutdown returns only once every job's thread is gone: otherwise that
// release races the end of the process and its state is lost.
TEST(NetJobs, ShutdownReturnsOnceTheJobsThreadsHaveEnded) {
    QObject receiver;
    halvern::net::start_job("test-job", &receiver, []() -> std::function<void()> {
        thread_local JobThreadState state;
        (void)state;
        return {};
    });
    halvern::net::shutdown();
    EXPECT_TRUE(job_thread_released);
    EXPECT_EQ(halvern::net::running_jobs(), 0);
}

// A job whose thread cannot start (the system refuses one, as when a huge
// drawing has left no address space for its stack) fails as an aborted
// request before anything is sent, and its answer comes on the next turn as
// any other, instead of an error for the crash handling.
TEST(NetJobs, AJobWhoseThreadCannotStartFailsAtOnceAsAborted) {
    QObject receiver;
    std::optional<Failure> failed;
    bool on_this_thread = false;
    const auto refused = [](std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    halvern::net::start_job(
        "test-job", &receiver,
        [&]() -> std::function<void()> {
            on_this_thread = QThread::currentThread() == receiver.thread();
            try {
                halvern::net::Request r;
                r.url = QUrl("http://127.0.0.1:9/");
                halvern::net::fetch(r);
                return [] {};
            } catch (const halvern::net::Error& e) {
                const Failure kind = e.kind();
                return [&failed, kind] { failed = kind; };
            }
        },
        refused);
    EXPECT_TRUE(on_this_thread) << "no thread was had";
    EXPECT_FALSE(failed) << "the answer comes on the next turn";
    QCoreApplication::processEvents();
    EXPECT_EQ(failed, std::optional<Failure>(Failure::Aborted));
    halvern::net::shutdown();
    EXPECT_EQ(halvern::net::running_jobs(), 0);
}

}  // namespace
