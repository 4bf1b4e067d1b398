#include "platform/transfer_hub.h"

#include "local_http_server.h"
#include "real_servers.h"
#include "sandbox/sandbox_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace quenbo {
namespace {

using testsupport::LocalHttpServer;

// Every result of line until none is pending, by tag.
std::map<std::uint64_t, ParallelFetch::Result> allResults(TransferHub::Line &line)
{
    std::map<std::uint64_t, ParallelFetch::Result> results;
    while (line.pending() > 0)
        for (ParallelFetch::Result &result : line.wait())
            results.emplace(result.tag, std::move(result));
    return results;
}

// Fetches address count times on a line of its own, tagged 0 to count - 1.
std::map<std::uint64_t, ParallelFetch::Result> fetchOnALine(TransferHub &hub,
                                                            const std::string &address, int count)
{
    TransferHub::Line line(hub);
    for (int i = 0; i < count; ++i)
        line.add(std::uint64_t(i), address);
    return allResults(line);
}

class TransferHubTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto &s = m_server.server();
        // A connection closed by the server after its fifth request, as cpp-httplib does by
        // default, would have to be opened again.
        s.set_keep_alive_max_count(100);
        // A HEAD reaches the same handler, as a GET without its body.
        s.Get("/busy", [this](const httplib::Request &req, httplib::Response &res) {
            {
                const std::lock_guard lock(m_mutex);
                m_ports.insert(req.remote_port);
                m_methods.push_back(req.method);
            }
            const int now = ++m_busy;
            int most = m_mostBusy;
            while (now > most && !m_mostBusy.compare_exchange_weak(most, now)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            --m_busy;
            res.set_content("busy", "text/plain");
        });
        s.Get("/silent", [](const httplib::Request &, httplib::Response &res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            res.set_content("late", "text/plain");
        });
        m_server.start();
    }

    std::set<int> ports()
    {
        const std::lock_guard lock(m_mutex);
        return m_ports;
    }
    std::vector<std::string> methods()
    {
        const std::lock_guard lock(m_mutex);
        return m_methods;
    }

    std::string url(const std::string &path) const { return m_server.baseUrl() + path; }

    // Declared before the server, which stops (and finishes its handlers) first.
    std::mutex m_mutex;
    std::set<int> m_ports;               // the client's ends of the connections used
    std::vector<std::string> m_methods;  // of every request to /busy, in order
    std::atomic<int> m_busy{0};
    std::atomic<int> m_mostBusy{0};
    LocalHttpServer m_server;
};

TEST_F(TransferHubTest, LinesShareAtMostSixConnectionsToAHostAndTheConnectionsStay)
{
    TransferHub hub;
    std::vector<std::map<std::uint64_t, ParallelFetch::Result>> results(3);
    std::vector<std::thread> users;
    for (auto &own : results)
        users.emplace_back([&hub, &own, this] { own = fetchOnALine(hub, url("/busy"), 8); });
    for (std::thread &user : users)
        user.join();
    // Each line gets back its own transfers, under the tags it gave them.
    for (const auto &own : results) {
        ASSERT_EQ(own.size(), 8u);
        for (const auto &[tag, result] : own) {
            EXPECT_LT(tag, 8u);
            EXPECT_EQ(result.body, "busy") << (result.error ? result.error->what() : "");
        }
    }
    EXPECT_EQ(m_mostBusy, int(ParallelFetch::kMaxHostConnections));
    const std::set<int> used = ports();
    EXPECT_LE(used.size(), std::size_t(ParallelFetch::kMaxHostConnections));

    // A line made later, as for the next page, finds the connections open.
    EXPECT_EQ(fetchOnALine(hub, url("/busy"), 6).size(), 6u);
    EXPECT_EQ(ports(), used);
}

TEST_F(TransferHubTest, AStoppedLineEndsAloneAndALineGoneLeavesNothingBehind)
{
    TransferHub hub;
    std::atomic<bool> stop{false};
    TransferHub::Line stopped(hub);
    stopped.setAbortFlag(&stop);
    stopped.add(1, url("/silent"));
    stopped.add(2, url("/silent"));
    TransferHub::Line other(hub);
    other.add(7, url("/busy"));
    std::thread stopper([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop = true;
    });
    const auto ended = allResults(stopped);
    stopper.join();
    ASSERT_EQ(ended.size(), 2u);
    for (const auto &[tag, result] : ended) {
        ASSERT_TRUE(result.error) << tag;
        EXPECT_EQ(result.error->reason(), HttpError::Reason::Aborted) << tag;
    }
    // Refused at once once stopped.
    stopped.add(3, url("/busy"));
    const auto refused = allResults(stopped);
    ASSERT_TRUE(refused.at(3).error);
    EXPECT_EQ(refused.at(3).error->reason(), HttpError::Reason::Aborted);
    EXPECT_EQ(allResults(other).at(7).body, "busy");

    // A line that goes with a transfer still running, and then the hub, end without waiting
    // for the server's answer.
    auto abandoned = std::make_unique<TransferHub::Line>(hub);
    abandoned->add(1, url("/silent"));
    abandoned.reset();
}

TEST_F(TransferHubTest, WarmingOpensTheLastHostsConnectionOnceItHasBeenIdle)
{
    constexpr std::chrono::milliseconds kIdle{300};
    TransferHub hub(kIdle);
    // Nothing has been fetched yet: no host to go to.
    hub.warm();
    EXPECT_EQ(fetchOnALine(hub, url("/busy"), 1).at(0).body, "busy");
    // Just used: the connection is open.
    hub.warm();
    std::this_thread::sleep_for(kIdle + std::chrono::milliseconds(100));
    hub.warm();
    for (int i = 0; i < 500 && methods().size() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(methods(), (std::vector<std::string>{"GET", "HEAD"}));
}

TEST(TransferHubNginx, PicturesOfEveryLineShareOneHttp2Connection)
{
    sandbox::SandboxServer sandbox(sandbox::SandboxConfig{});
    sandbox.start();
    testsupport::NginxInFront nginx(sandbox.baseUrl());
    ASSERT_TRUE(nginx.ready()) << "nginx did not start in front of the sandbox";
    testsupport::ScopedEnvironment authority("CURL_CA_BUNDLE", nginx.certificate());
    const std::vector<sandbox::Item> &items = sandbox.catalogue().items();
    const auto picture = [&](std::size_t i) {
        return nginx.baseUrl() + "/pic/" + items.at(i).numIid + "_b.jpg";
    };

    TransferHub hub;
    std::vector<std::thread> users;
    std::atomic<int> arrived{0};
    // Two lines at once, as two batches of a page, then one more, as the next page.
    for (std::size_t first : {0u, 6u})
        users.emplace_back([&, first] {
            TransferHub::Line line(hub);
            for (std::size_t i = first; i < first + 6; ++i)
                line.add(i, picture(i));
            for (const auto &[tag, result] : allResults(line))
                arrived += result.error || result.body.empty() ? 0 : 1;
        });
    for (std::thread &user : users)
        user.join();
    TransferHub::Line later(hub);
    for (std::size_t i = 12; i < 18; ++i)
        later.add(i, picture(i));
    for (const auto &[tag, result] : allResults(later))
        arrived += result.error || result.body.empty() ? 0 : 1;

    EXPECT_EQ(arrived, 18);
    EXPECT_EQ(nginx.connectionsOf("/pic/").size(), 1u);
    EXPECT_EQ(nginx.protocolsOf("/pic/"), std::set<std::string>{"HTTP/2.0"});
}

}  // namespace
}  // namespace quenbo
