/*
 * Tests HttpClient and ParallelFetch against a local server whose routes echo request details,
 * redirect in chains, return chosen statuses, stream fixed or endless bodies, stall, or count
 * concurrent requests. Handlers record what they saw in a mutex-guarded Seen, which tests read
 * once their transfer has ended. Further tests run the sandbox server, a TLS server with a private
 * certificate, a TLS front server and a proxy. They check that each failure carries its own
 * HttpError reason and that HTTPS never falls back to plain http. Static helpers for address
 * encoding, redirect protocols and proxy choice are checked without any server.
 */
#include "platform/http_client.h"

#include "local_http_server.h"
#include "real_servers.h"
#include "sandbox/sandbox_server.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace quenbo {
namespace {

using testsupport::LocalHttpServer;
using testsupport::NginxInFront;
using testsupport::ScopedEnvironment;
using testsupport::Tinyproxy;

// Written on the server's handler threads and read on the test thread, so both sides take mutex.
// Only /echo fills it: each request overwrites the strings, while remotePorts keeps one entry per
// request.
struct Seen {
    std::mutex mutex;
    std::string target;
    std::string timestamp;
    std::string accept;
    std::string userAgent;
    std::string cookie;
    std::vector<int> remotePorts;
    int requests = 0;
};

class HttpClientTest : public ::testing::Test {
protected:
    // All routes are registered before m_server.start(), which the server needs in order to
    // dispatch them.
    void SetUp() override
    {
        auto &s = m_server.server();
        s.Get("/echo", [this](const httplib::Request &req, httplib::Response &res) {
            std::lock_guard lock(m_seen.mutex);
            ++m_seen.requests;
            m_seen.target = req.target;
            m_seen.timestamp = req.get_param_value("timestamp");
            m_seen.accept = req.get_header_value("Accept");
            m_seen.userAgent = req.get_header_value("User-Agent");
            m_seen.cookie = req.get_header_value("Cookie");
            m_seen.remotePorts.push_back(req.remote_port);
            res.set_content("echo", "text/plain");
        });
        // /hop/n redirects to /hop/n-1 until 0, so /hop/n takes exactly n redirects before
        // "arrived".
        s.Get(R"(/hop/(\d+))", [](const httplib::Request &req, httplib::Response &res) {
            const int left = std::stoi(req.matches[1]);
            if (left == 0)
                res.set_content("arrived", "text/plain");
            else
                res.set_redirect("/hop/" + std::to_string(left - 1));
        });
        // The cookie arrives on a redirect reply, so the client must store cookies from replies it
        // follows and does not return.
        s.Get("/login", [](const httplib::Request &, httplib::Response &res) {
            res.set_header("Set-Cookie", "session=abc; Path=/");
            res.set_redirect("/echo");
        });
        s.Get(R"(/status/(\d+))", [](const httplib::Request &req, httplib::Response &res) {
            res.status = std::stoi(req.matches[1]);
            res.set_content("status page", "text/html");
        });
        // Redirects to whatever address the query names, so tests can aim a redirect at any scheme
        // or host.
        s.Get("/to", [](const httplib::Request &req, httplib::Response &res) {
            res.set_redirect(req.get_param_value("address"));
        });
        s.Get(R"(/bytes/(\d+))", [](const httplib::Request &req, httplib::Response &res) {
            res.set_content(std::string(std::stoul(req.matches[1]), 'x'), "text/plain");
        });
        // Sends no Content-Length, so a body limit can only be enforced while data arrives. For
        // 10000 the chunks are 4096, 4096 and 1808.
        s.Get(R"(/chunked/(\d+))", [](const httplib::Request &req, httplib::Response &res) {
            const std::size_t total = std::stoul(req.matches[1]);
            res.set_chunked_content_provider(
                "text/plain", [total](std::size_t offset, httplib::DataSink &sink) {
                    if (offset >= total) {
                        sink.done();
                        return true;
                    }
                    const std::string chunk(std::min<std::size_t>(4096, total - offset), 'y');
                    return sink.write(chunk.data(), chunk.size());
                });
        });
        // Sleeps 1500 ms before any reply.
        s.Get("/silent", [](const httplib::Request &, httplib::Response &res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            res.set_content("late", "text/plain");
        });
        // m_stop is raised from inside the server's provider, so the stop lands while the client
        // is mid-transfer.
        s.Get("/endless", [this](const httplib::Request &, httplib::Response &res) {
            res.set_chunked_content_provider(
                "text/plain", [this](std::size_t offset, httplib::DataSink &sink) {
                    // Raises the stop flag once the first part is on its way, then goes on
                    // sending for as long as the client listens.
                    if (offset > 0)
                        m_stop = true;
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    const std::string chunk(1024, 'z');
                    // Sending ends after 64 MiB, or sooner when the write fails because the client
                    // hung up.
                    return offset < (64u << 20) && sink.write(chunk.data(), chunk.size());
                });
        });
        // Counts requests inside this handler at once and keeps the peak in m_mostBusy. A failed
        // compare-exchange reloads most, so the loop retries only while the stored peak is still
        // below now.
        s.Get("/busy", [this](const httplib::Request &, httplib::Response &res) {
            const int now = ++m_busy;
            int most = m_mostBusy;
            while (now > most && !m_mostBusy.compare_exchange_weak(most, now)) {
            }
            // Each request is held for 150 ms, so parallel requests overlap and the peak shows how
            // many ran at once.
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            --m_busy;
            res.set_content("busy", "text/plain");
        });
        m_server.start();
    }

    // Every result of fetch until none is pending, by tag.
    static std::map<std::uint64_t, ParallelFetch::Result> allResults(ParallelFetch &fetch)
    {
        // Results come back in batches from wait(). Keying them by tag lets tests look each one up
        // by the index it was added under.
        std::map<std::uint64_t, ParallelFetch::Result> results;
        while (fetch.pending() > 0)
            for (ParallelFetch::Result &result : fetch.wait())
                results.emplace(result.tag, std::move(result));
        return results;
    }

    std::string url(const std::string &path) const { return m_server.baseUrl() + path; }

    // Declared before the server, which stops (and finishes its handlers) first.
    Seen m_seen;
    // Set by the /endless handler on a server thread and read by the client during its transfer.
    std::atomic<bool> m_stop{false};
    // The current number of /busy requests; m_mostBusy is the highest it has reached.
    std::atomic<int> m_busy{0};
    std::atomic<int> m_mostBusy{0};
    LocalHttpServer m_server;
};

TEST_F(HttpClientTest, SendsTheHeadersAndTheSignedTextPercentEncoded)
{
    HttpClient http;
    // The address carries raw UTF-8 and a blank. The server sees both percent-encoded, yet decodes
    // the timestamp parameter back to its blank.
    EXPECT_EQ(http.get(url("/echo?q=中文&timestamp=2010-05-04 09:03:07&v=2.0")), "echo");
    std::lock_guard lock(m_seen.mutex);
    EXPECT_EQ(m_seen.target, "/echo?q=%E4%B8%AD%E6%96%87&timestamp=2010-05-04%2009:03:07&v=2.0");
    EXPECT_EQ(m_seen.timestamp, "2010-05-04 09:03:07");
    // The Accept and User-Agent values are fixed strings the client sends without being told.
    EXPECT_EQ(m_seen.accept, "text/html, */*");
    EXPECT_EQ(m_seen.userAgent, "Mozilla/3.0 (compatible; Indy Library)");
}

TEST(HttpClientWireAddress, EncodesOnlyBlanksControlAndEightBitBytes)
{
    const struct {
        std::string address, wire;
    } cases[] = {
        {"http://h/p?a=1&b=x:y", "http://h/p?a=1&b=x:y"},
        {"http://h/p?t=2010-05-04 09:03:07", "http://h/p?t=2010-05-04%2009:03:07"},
        {"http://h/p?k=%E4&s=+", "http://h/p?k=%E4&s=+"},
        {"http://h/p?k=\xE4\xB8\xAD", "http://h/p?k=%E4%B8%AD"},
        {std::string("http://h/\t\x7F\n", 12), "http://h/%09%7F%0A"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HttpClient::wireAddress(c.address), c.wire) << c.address;
}

TEST_F(HttpClientTest, FollowsAtMostFifteenRedirects)
{
    HttpClient http;
    // 15 redirects are followed; the 16th is one too many and throws.
    EXPECT_EQ(http.get(url("/hop/15")), "arrived");
    EXPECT_THROW(http.get(url("/hop/16")), HttpError);
}

TEST_F(HttpClientTest, KeepsCookiesAndTheConnectionAcrossRequests)
{
    HttpClient http;
    // The /login redirect already reaches /echo once. With the second get, /echo is hit twice,
    // giving the two recorded ports.
    http.get(url("/login"));
    http.get(url("/echo"));
    std::lock_guard lock(m_seen.mutex);
    EXPECT_EQ(m_seen.cookie, "session=abc");
    ASSERT_EQ(m_seen.remotePorts.size(), 2u);
    // Equal remote ports show the second request reused the first's connection.
    EXPECT_EQ(m_seen.remotePorts[0], m_seen.remotePorts[1]);
}

TEST_F(HttpClientTest, OnlySuccessfulRepliesGiveABody)
{
    const struct {
        int status;
        bool succeeds;
    } cases[] = {{200, true},  {201, true},  {204, true}, {304, false},
                 {404, false}, {500, false}, {503, false}};
    HttpClient http;
    for (const auto &c : cases) {
        const std::string address = url("/status/" + std::to_string(c.status));
        if (c.succeeds) {
            EXPECT_NO_THROW(http.get(address)) << c.status;
        } else {
            try {
                http.get(address);
                ADD_FAILURE() << c.status << " gave a body";
            } catch (const HttpError &error) {
                EXPECT_NE(std::string(error.what()).find(std::to_string(c.status)),
                          std::string::npos)
                    << error.what();
            }
        }
    }
}

TEST_F(HttpClientTest, FetchesOnlyHttpAddressesAlsoWhenRedirected)
{
    LocalHttpServer other;
    other.server().Get("/", [](const httplib::Request &, httplib::Response &res) {
        res.set_content("other", "text/plain");
    });
    other.start();
    const std::string otherHost = "127.0.0.1:" + std::to_string(other.port());
    const struct {
        std::string target;
        bool followed;
    } cases[] = {
        {"http://" + otherHost + "/", true},
        {"HTTP://" + otherHost + "/", true},
        // Followed: libcurl then speaks TLS to a plain HTTP server, which fails.
        {"https://" + otherHost + "/", true},
        {"file:///etc/passwd", false},
        {"ftp://" + otherHost + "/", false},
        {"dict://" + otherHost + "/", false},
        {"gopher://" + otherHost + "/", false},
        {"scp://" + otherHost + "/", false},
    };
    HttpClient http;
    http.setTimeouts(2000, 2000);
    for (const auto &c : cases) {
        const std::string address = url("/to?address=" + c.target);
        // Only plain http targets give a body, whatever the case of the scheme. https is followed
        // and then fails at the TLS handshake. Other schemes are refused with a message containing
        // "disabled", which is how a refused redirect is told from a followed one.
        if (c.target.starts_with("http:") || c.target.starts_with("HTTP:")) {
            EXPECT_EQ(http.get(address), "other");
            continue;
        }
        try {
            http.get(address);
            ADD_FAILURE() << c.target << " gave a body";
        } catch (const HttpError &error) {
            const bool refused = std::string(error.what()).find("disabled") != std::string::npos;
            EXPECT_EQ(refused, !c.followed) << c.target << ": " << error.what();
        }
    }
    // Non-http schemes fail when asked for directly too, not only when reached by a redirect.
    for (const char *address : {"file:///etc/passwd", "ftp://127.0.0.1/x"})
        EXPECT_THROW(http.get(address), HttpError) << address;
}

// Only the redirects of an https:// transfer are told apart here: the client trusts the
// system's certificate authorities only, so no local server can start one.
TEST(HttpClientRedirects, AnHttpsTransferFollowsOnlyHttps)
{
    const struct {
        const char *address, *protocols;
    } cases[] = {
        {"https://h/p", "https"},     {"HTTPS://h/p", "https"},     {"hTTpS://h/p", "https"},
        {"http://h/p", "http,https"}, {"HTTP://h/p", "http,https"}, {"https", "http,https"},
        {"", "http,https"},
    };
    // The scheme is matched without regard to case. "https" without "://" is no scheme, so it gets
    // both protocols, as does the empty address.
    for (const auto &c : cases)
        EXPECT_STREQ(HttpClient::redirectProtocols(c.address), c.protocols) << c.address;
}

TEST_F(HttpClientTest, RefusesBodiesOverTheLimit)
{
    HttpClient http;
    http.setMaxBodyBytes(10000);
    // The limit is inclusive: exactly 10000 bytes pass and one more fails, both with a declared
    // length and when chunked.
    EXPECT_EQ(http.get(url("/bytes/10000")).size(), 10000u);
    EXPECT_THROW(http.get(url("/bytes/10001")), HttpError);
    EXPECT_EQ(http.get(url("/chunked/10000")).size(), 10000u);
    EXPECT_THROW(http.get(url("/chunked/20000")), HttpError);
}

TEST_F(HttpClientTest, ASilentServerEndsInATimeOut)
{
    HttpClient http;
    // The receive time-out is far below the 1500 ms the handler sleeps, so the transfer must end
    // with an error.
    http.setTimeouts(1000, 200);
    try {
        http.get(url("/silent"));
        ADD_FAILURE() << "no time-out";
    } catch (const HttpError &error) {
        // The error message names the address that timed out.
        EXPECT_NE(std::string(error.what()).find("/silent"), std::string::npos);
    }
}

TEST_F(HttpClientTest, TheStopFlagAbortsTheTransferAndRefusesNewOnes)
{
    HttpClient http;
    http.setAbortFlag(&m_stop);
    // /endless raises the flag itself after its first chunk, ending this transfer.
    EXPECT_THROW(http.get(url("/endless")), HttpError);
    EXPECT_TRUE(m_stop);
    // The flag stays raised, so the next get is refused without contacting the server: Seen counts
    // no request, and /endless never counts.
    EXPECT_THROW(http.get(url("/echo")), HttpError);
    std::lock_guard lock(m_seen.mutex);
    EXPECT_EQ(m_seen.requests, 0);
}

TEST_F(HttpClientTest, ParallelTransfersEachEndOnTheirOwn)
{
    using Reason = HttpError::Reason;
    const struct {
        const char *path;
        std::optional<Reason> failure;
        std::string body;
    } cases[] = {
        {"/echo", {}, "echo"},
        {"/status/404", Reason::Status, ""},
        {"/hop/16", Reason::Redirect, ""},
        {"/hop/3", {}, "arrived"},
        {"/to?address=file:///etc/passwd", Reason::Redirect, ""},
        {"/bytes/40000000", Reason::TooLarge, ""},
        {"/chunked/5000", {}, std::string(5000, 'y')},
    };
    ParallelFetch fetch;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        fetch.add(i, url(cases[i].path));
    const auto results = allResults(fetch);
    ASSERT_EQ(results.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].path);
        // at() throws if a tag is missing, and the size check above makes that a failure too.
        const ParallelFetch::Result &result = results.at(i);
        EXPECT_EQ(result.body, cases[i].body);
        if (!cases[i].failure) {
            EXPECT_FALSE(result.error) << result.error->what();
            continue;
        }
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.error->reason(), *cases[i].failure);
        // Each error message names the path of its own transfer, not another's.
        EXPECT_NE(std::string(result.error->what()).find(cases[i].path), std::string::npos);
    }
}

TEST_F(HttpClientTest, ParallelTransfersUseAtMostSixConnectionsToAHost)
{
    ParallelFetch fetch;
    // 14 requests exceed the per-host cap, so the peak must reach it exactly, not merely stay
    // under it.
    for (std::uint64_t i = 0; i < 14; ++i)
        fetch.add(i, url("/busy"));
    const auto results = allResults(fetch);
    EXPECT_EQ(results.size(), 14u);
    for (const auto &[tag, result] : results)
        EXPECT_EQ(result.body, "busy") << tag;
    EXPECT_EQ(m_mostBusy, int(ParallelFetch::kMaxHostConnections));
}

TEST_F(HttpClientTest, TheStopFlagEndsEveryParallelTransferAndRefusesNewOnes)
{
    ParallelFetch fetch;
    // /endless raises the shared flag, which also ends /silent before its 1500 ms reply, so both
    // end as Aborted.
    fetch.setAbortFlag(&m_stop);
    fetch.add(1, url("/silent"));
    fetch.add(2, url("/endless"));
    const auto results = allResults(fetch);
    ASSERT_EQ(results.size(), 2u);
    for (const auto &[tag, result] : results) {
        ASSERT_TRUE(result.error) << tag;
        EXPECT_EQ(result.error->reason(), HttpError::Reason::Aborted) << tag;
    }
    // Added after the flag is up: refused as Aborted without a request reaching the server, so the
    // count stays 0.
    fetch.add(3, url("/echo"));
    const auto refused = allResults(fetch);
    ASSERT_TRUE(refused.at(3).error);
    EXPECT_EQ(refused.at(3).error->reason(), HttpError::Reason::Aborted);
    std::lock_guard lock(m_seen.mutex);
    EXPECT_EQ(m_seen.requests, 0);
}

TEST(HttpClientConnection, AFailedConnectionIsAnError)
{
    // The server is destroyed at the end of the block, so its port no longer has a listener.
    int port = 0;
    {
        LocalHttpServer closed;
        closed.start();
        port = closed.port();
    }
    HttpClient http;
    EXPECT_THROW(http.get("http://127.0.0.1:" + std::to_string(port) + "/"), HttpError);
}

// The reason a GET of address fails with; nothing when it succeeds.
std::optional<HttpError::Reason> failureOf(const std::string &address)
{
    // The time-outs are wide enough for the slower fault cases to end with their own reason rather
    // than a time-out.
    HttpClient http;
    http.setTimeouts(5000, 10000);
    try {
        http.get(address);
    } catch (const HttpError &error) {
        return error.reason();
    }
    return std::nullopt;
}

// A TLS server on a free loopback port whose certificate, made for 127.0.0.1 by the openssl
// program, no authority of the system's store signed.
class PrivateTlsServer {
public:
    PrivateTlsServer()
    {
        // If the certificate cannot be made, m_server stays null and m_port stays 0: running() is
        // false and the destructor has nothing to stop.
        if (!testsupport::makeLoopbackCertificate(m_folder.path().string()))
            return;
        m_server = std::make_unique<httplib::SSLServer>(certificate().c_str(),
                                                        (m_folder / "key.pem").string().c_str());
        m_server->Get("/", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("secure", "text/plain");
        });
        // m_port is greater than 0 only when binding succeeded, which is what running() tests.
        m_port = m_server->bind_to_any_port("127.0.0.1");
        // Waits up to about 5 s for the server to run, because stop() only ends a server that is
        // already running.
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
        // stop() only ends a server that already runs, so the destructor must not come earlier.
        for (int i = 0; i < 5000 && !m_server->is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~PrivateTlsServer()
    {
        if (m_server)
            m_server->stop();
        if (m_thread.joinable())
            m_thread.join();
    }

    bool running() const { return m_port > 0; }
    std::string baseUrl() const { return "https://127.0.0.1:" + std::to_string(m_port); }
    std::string certificate() const { return (m_folder / "cert.pem").string(); }

private:
    testsupport::TempDir m_folder;
    std::unique_ptr<httplib::SSLServer> m_server;
    std::thread m_thread;
    int m_port = 0;
};

TEST(HttpClientFailures, EachIsNamedForWhatItIs)
{
    using Reason = HttpError::Reason;
    int closedPort = 0;
    {
        LocalHttpServer closed;
        closed.start();
        closedPort = closed.port();
    }
    const std::string closed = "http://127.0.0.1:" + std::to_string(closedPort) + "/";
    // The sandbox's fault parameter lets one address produce a dropped connection.
    sandbox::SandboxServer sandbox(sandbox::SandboxConfig{});
    sandbox.start();
    PrivateTlsServer tls;
    ASSERT_TRUE(tls.running()) << "the openssl program could not make a certificate";

    EXPECT_EQ(failureOf(closed), Reason::Connection);
    // The .invalid domain never resolves.
    EXPECT_EQ(failureOf("http://quenbo-test.invalid/"), Reason::NameUnknown);
    EXPECT_EQ(failureOf(sandbox.baseUrl() + "/bate.txt?__fault=drop"), Reason::Dropped);
    // The private certificate is signed by no authority in the system store, so the handshake
    // fails as Certificate.
    EXPECT_EQ(failureOf(tls.baseUrl() + "/"), Reason::Certificate);
    // An authority named as the curl program takes it is trusted: CURL_CA_BUNDLE, or else
    // SSL_CERT_FILE. An empty variable counts as none.
    {
        ScopedEnvironment authority("CURL_CA_BUNDLE", tls.certificate());
        EXPECT_EQ(failureOf(tls.baseUrl() + "/"), std::nullopt);
    }
    {
        // The empty CURL_CA_BUNDLE counts as unset, so SSL_CERT_FILE is the one taken.
        ScopedEnvironment none("CURL_CA_BUNDLE", "");
        ScopedEnvironment authority("SSL_CERT_FILE", tls.certificate());
        EXPECT_EQ(failureOf(tls.baseUrl() + "/"), std::nullopt);
    }
    {
        // A proxy that is not there, for plain and for secure addresses; no_proxy exempts.
        ScopedEnvironment plain("http_proxy", closed);
        ScopedEnvironment secure("https_proxy", closed);
        // Both plain and https addresses go through the proxy, whose port nothing listens on, so
        // each fails as Proxy.
        EXPECT_EQ(failureOf(sandbox.baseUrl() + "/bate.txt"), Reason::Proxy);
        EXPECT_EQ(failureOf(tls.baseUrl() + "/"), Reason::Proxy);
        // With no_proxy listing loopback hosts, separated by a comma and blank, the sandbox
        // transfer goes direct and succeeds again.
        ScopedEnvironment exempt("no_proxy", "localhost, 127.0.0.1");
        EXPECT_EQ(failureOf(sandbox.baseUrl() + "/bate.txt"), std::nullopt);
    }
}

TEST(HttpClientNginx, PicturesOverHttp2ShareOneConnectionAndHttpsNeverFallsToPlain)
{
    sandbox::SandboxServer sandbox(sandbox::SandboxConfig{});
    sandbox.start();
    NginxInFront nginx(sandbox.baseUrl());
    ASSERT_TRUE(nginx.ready()) << "nginx did not start in front of the sandbox";
    // Trusts the front server's own certificate for this test's transfers.
    ScopedEnvironment authority("CURL_CA_BUNDLE", nginx.certificate());

    // Twelve pictures asked for at once.
    ParallelFetch fetch;
    const std::vector<sandbox::Item> &items = sandbox.catalogue().items();
    for (std::uint64_t i = 0; i < 12; ++i)
        fetch.add(i, nginx.baseUrl() + "/pic/" + items[i].numIid + "_b.jpg");
    std::size_t arrived = 0;
    while (fetch.pending() > 0)
        for (const ParallelFetch::Result &result : fetch.wait()) {
            EXPECT_FALSE(result.error) << result.error->what();
            arrived += result.body.empty() ? 0 : 1;
        }
    EXPECT_EQ(arrived, 12u);
    // All twelve on one connection and all over HTTP/2 shows the transfers were multiplexed rather
    // than given connections of their own.
    EXPECT_EQ(nginx.connectionsOf("/pic/").size(), 1u);
    EXPECT_EQ(nginx.protocolsOf("/pic/"), std::set<std::string>{"HTTP/2.0"});

    // A transfer that starts over HTTPS is never redirected to plain http: the plain server
    // receives nothing.
    const std::size_t before = sandbox.receivedCount();
    HttpClient http;
    try {
        http.get(nginx.baseUrl() + "/to-plain");
        ADD_FAILURE() << "the redirect to plain http was followed";
    } catch (const HttpError &error) {
        // The refusal is reported as a Redirect failure.
        EXPECT_EQ(error.reason(), HttpError::Reason::Redirect) << error.what();
    }
    EXPECT_EQ(sandbox.receivedCount(), before);
}

TEST(HttpClientTinyproxy, TransfersGoThroughTheProxyAndItsRefusalIsNamed)
{
    sandbox::SandboxServer sandbox(sandbox::SandboxConfig{});
    sandbox.start();
    NginxInFront nginx(sandbox.baseUrl());
    ASSERT_TRUE(nginx.ready()) << "nginx did not start in front of the sandbox";
    Tinyproxy proxy;
    ASSERT_TRUE(proxy.ready()) << "tinyproxy did not start: " << proxy.log();
    // Both proxy variables point at the proxy, so plain and TLS transfers are routed through it.
    ScopedEnvironment plain("http_proxy", proxy.address());
    ScopedEnvironment secure("https_proxy", proxy.address());
    ScopedEnvironment authority("CURL_CA_BUNDLE", nginx.certificate());

    // A plain request travels through the proxy, which says so in its log.
    HttpClient http;
    EXPECT_FALSE(http.get(sandbox.baseUrl() + "/bate.txt").empty());
    // The proxy's log names the fetched path, showing the request passed through it. A TLS tunnel
    // to the front server's port is then refused by the proxy, which the client reports as a Proxy
    // failure.
    EXPECT_NE(proxy.log().find("/bate.txt"), std::string::npos) << proxy.log();
    // A tunnel to a port the proxy does not allow is refused by the proxy, and said so.
    EXPECT_EQ(failureOf(nginx.baseUrl() + "/bate.txt"), HttpError::Reason::Proxy);
}

TEST(HttpClientProxy, FollowsTheEnvironmentAsLibcurlDoes)
{
    // Clears proxy variables inherited from the test's environment, so only the ones set below
    // count.
    for (const char *name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                             "no_proxy", "NO_PROXY"})
        ::unsetenv(name);
    EXPECT_FALSE(HttpClient::usesProxy("http://example.com/"));
    {
        ScopedEnvironment proxy("http_proxy", "http://proxy:3128");
        EXPECT_TRUE(HttpClient::usesProxy("http://example.com/"));
        // http_proxy applies to plain http addresses only.
        EXPECT_FALSE(HttpClient::usesProxy("https://example.com/"));
        // no_proxy entries match a whole host name or a domain suffix, ignoring case and port.
        // "ample.com" is not a domain of example.com, "*" exempts every host, and the user name
        // before '@' is not part of the host.
        const struct {
            const char *noProxy;
            const char *address;
            bool proxied;
        } cases[] = {
            {"*", "http://example.com/", false},
            {"example.com", "http://EXAMPLE.com:8080/a", false},
            {".example.com", "http://img.example.com/a", false},
            {"example.com", "http://img.example.com/a", false},
            {"ample.com", "http://example.com/", true},
            {"other.org, 127.0.0.1", "http://127.0.0.1:9/", false},
            {"other.org", "http://user@example.com/", true},
        };
        for (const auto &c : cases) {
            ScopedEnvironment noProxy("no_proxy", c.noProxy);
            EXPECT_EQ(HttpClient::usesProxy(c.address), c.proxied) << c.noProxy << " " << c.address;
        }
    }
    {
        ScopedEnvironment proxy("HTTPS_PROXY", "http://proxy:3128");
        // HTTPS_PROXY is taken in capitals and applies to https only.
        EXPECT_TRUE(HttpClient::usesProxy("https://example.com/"));
        EXPECT_FALSE(HttpClient::usesProxy("http://example.com/"));
    }
    {
        // HTTP_PROXY in capitals is not taken: a web server may set it from a request.
        ScopedEnvironment proxy("HTTP_PROXY", "http://proxy:3128");
        EXPECT_FALSE(HttpClient::usesProxy("http://example.com/"));
        ScopedEnvironment all("ALL_PROXY", "socks5://proxy:1080");
        // ALL_PROXY covers plain http when no http_proxy is set.
        EXPECT_TRUE(HttpClient::usesProxy("http://example.com/"));
    }
}

TEST(HttpClientSandboxFaults, ReportsBrokenTransfersAndKeepsWorking)
{
    sandbox::SandboxServer sandbox(sandbox::SandboxConfig{});
    sandbox.start();
    const struct {
        const char *kind;
        bool succeeds;
    } cases[] = {{"not_found", false}, {"html", true},  {"truncated", true},
                 {"empty", true},      {"drop", false}, {"redirect_loop", false}};
    HttpClient http;
    for (const auto &c : cases) {
        const std::string address = sandbox.baseUrl() + "/bate.txt?__fault=" + c.kind;
        if (c.succeeds)
            EXPECT_NO_THROW(http.get(address)) << c.kind;
        else
            EXPECT_THROW(http.get(address), HttpError) << c.kind;
        // After each fault, the same client still fetches a normal file, so a broken transfer
        // leaves no lasting harm in it.
        EXPECT_FALSE(http.get(sandbox.baseUrl() + "/bate.txt").empty()) << "after " << c.kind;
    }
}

}  // namespace
}  // namespace quenbo
