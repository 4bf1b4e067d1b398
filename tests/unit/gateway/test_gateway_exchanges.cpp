/*
 * Drives GatewayExchanges against a local server. It checks that a newer item page cancels one
 * still loading, that each failure kind comes back with its query, and that transfer limits apply
 * to later exchanges. It also checks that item pages and category levels run on separate lanes and
 * that destruction ends transfers at once. The fixture stands in for the window: answer callbacks
 * are queued in m_posted and run on the test thread, while a "hold" path parks a request until
 * release().
 */
#include "gateway/gateway_exchanges.h"
#include "gateway_test_support.h"
#include "local_http_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quenbo {
namespace {

using Clock = std::chrono::steady_clock;
using testsupport::LocalHttpServer;

// One item with id 7; the tests that count records expect exactly one.
constexpr const char *kPage = "<r><taobaoke_items><taobaoke_item><num_iid>7</num_iid>"
                              "<title>A</title></taobaoke_item></taobaoke_items></r>";

// A gateway whose answers the test sets per last word of the path ("/router/rest" is "rest");
// "/hold" answers only when the test
// lets it go (or the server stops), so an exchange can be caught in flight.
class GatewayExchangesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pattern takes the path's last word with or without the router prefix. List pages at
        // "/name" and signed searches at "/router/rest" therefore share one table keyed by that
        // word.
        m_server.server().Get(R"(/(?:router/)?(\w+))",
                              [this](const httplib::Request &request, httplib::Response &response) {
                                  const std::string name = request.matches[1];
                                  if (name == "hold") {
                                      std::unique_lock lock(m_mutex);
                                      // The held request counts itself and wakes waitUntilHeld,
                                      // then waits on the same condition variable until release().
                                      // The wait drops the mutex, so other requests are still
                                      // served meanwhile.
                                      ++m_held;
                                      m_wake.notify_all();
                                      m_wake.wait(lock, [this] { return m_released; });
                                      response.set_content(kPage, "text/xml");
                                      return;
                                  }
                                  const std::lock_guard lock(m_mutex);
                                  const auto found = m_answers.find(name);
                                  // A name with no answer set gives a 404, which the tests use for
                                  // the "missing" case.
                                  if (found == m_answers.end()) {
                                      response.status = 404;
                                      return;
                                  }
                                  response.set_content(found->second, "text/xml");
                              });
        m_server.start();
        m_program = std::make_unique<testsupport::ProgramCommon>(
            std::map<std::string, std::string>{{"Gateway", m_server.baseUrl()}});
        makeExchanges();
    }

    void TearDown() override
    {
        // The exchanges go before release(), so a transfer still parked in hold is ended by them
        // rather than answered. release() then frees any handler still waiting before the server
        // is destroyed.
        destroyExchanges();
        release();
    }

    // The exchanges hand their answers to "the window's thread" tied to a context that goes
    // right after them, as the window ties them: what is run after that does nothing.
    void makeExchanges()
    {
        m_context = std::make_shared<int>();
        m_exchanges = std::make_unique<GatewayExchanges>(
            m_program->common(),
            [this, context = std::weak_ptr<int>(m_context)](std::function<void()> apply) {
                const std::lock_guard lock(m_mutex);
                m_posted.push_back([context, apply = std::move(apply)] {
                    // Once m_context has been reset, lock() yields null and the callback is
                    // dropped.
                    if (context.lock())
                        apply();
                });
                m_wake.notify_all();
            });
    }

    // The exchanges go first and the context right after, as in the window. Anything still queued
    // afterwards becomes a no-op.
    void destroyExchanges()
    {
        m_exchanges.reset();
        m_context.reset();
    }

    void answer(const std::string &name, std::string body)
    {
        const std::lock_guard lock(m_mutex);
        m_answers[name] = std::move(body);
    }

    void release()
    {
        const std::lock_guard lock(m_mutex);
        m_released = true;
        m_wake.notify_all();
    }

    bool waitUntilHeld(int count)
    {
        std::unique_lock lock(m_mutex);
        // Gives up after ten seconds, so a request that never reaches the server fails the test
        // instead of hanging it.
        return m_wake.wait_for(lock, std::chrono::seconds(10), [&] { return m_held >= count; });
    }

    // Runs what the lanes handed to "the window's thread" until no exchange is out.
    bool settle()
    {
        const auto bound = Clock::now() + std::chrono::seconds(20);
        // Loops only while pending() is above zero, so callbacks queued after the last exchange
        // finished are left unrun. Each callback runs with the lock released so lane threads can
        // keep posting. Returns false if nothing is posted before the 20-second bound.
        while (m_exchanges->pending() > 0) {
            std::function<void()> apply;
            {
                std::unique_lock lock(m_mutex);
                if (!m_wake.wait_until(lock, bound, [this] { return !m_posted.empty(); }))
                    return false;
                apply = std::move(m_posted.front());
                m_posted.pop_front();
            }
            apply();
        }
        return true;
    }

    // The list in the item answer's form at the server's path name.
    ItemQuery list(const std::string &name) const
    {
        return ItemQuery::listAt(m_server.baseUrl() + "/" + name);
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::map<std::string, std::string> m_answers;
    std::deque<std::function<void()>> m_posted;
    // Counts hold requests that have arrived; it is never decreased.
    int m_held = 0;
    // Once true, every later hold request answers at once because the wait predicate stays true.
    bool m_released = false;
    LocalHttpServer m_server;
    std::unique_ptr<testsupport::ProgramCommon> m_program;
    std::shared_ptr<int> m_context;
    // Declared last so it is destroyed first, before the server and the state its posting function
    // locks.
    std::unique_ptr<GatewayExchanges> m_exchanges;
};

TEST_F(GatewayExchangesTest, ANewerItemPageSupersedesTheOneInFlight)
{
    answer("page", kPage);
    std::vector<ItemQuery> shown;
    // Both loads share this callback, so the queries it records tell which answers were shown.
    const auto done = [&shown](ItemPageAnswer &answer) {
        EXPECT_FALSE(answer.failure.failed());
        EXPECT_EQ(answer.page.records.size(), 1u);
        shown.push_back(answer.query);
    };
    m_exchanges->loadItems(list("hold"), done);
    // Waiting for the server to hold the request makes sure the first exchange is really in flight
    // before the second supersedes it.
    ASSERT_TRUE(waitUntilHeld(1));
    const auto started = Clock::now();
    m_exchanges->loadItems(list("page"), done);
    ASSERT_TRUE(settle());
    // The held transfer was cancelled rather than waited for, and its answer never shows.
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(shown, std::vector<ItemQuery>{list("page")});
}

TEST_F(GatewayExchangesTest, FailuresSayWhatWentWrong)
{
    answer("refused", "<error_response><code>7</code><msg>App Call Limited</msg>"
                      "<sub_code>accesscontrol.limited-by-app-access-count</sub_code>"
                      "<sub_msg>This ban will last for 71 more seconds</sub_msg></error_response>");
    answer("broken", "<r><taobaoke_items>");
    answer("page", kPage);
    // A search is signed for the settings' gateway, this server.
    answer("rest", kPage);
    using Kind = ExchangeFailure::Kind;
    const struct {
        ItemQuery query;
        Kind kind;
    } cases[] = {
        {list("refused"), Kind::Refused},
        {list("broken"), Kind::BadAnswer},
        {list("missing"), Kind::HttpStatus},
        {ItemQuery::listAt("http://127.0.0.1:1/router/rest"), Kind::Connection},
        {list("page"), Kind::None},
        {ItemQuery::keywordSearch("连衣裙").atPage(3), Kind::None},
    };
    // Each row is settled before the next starts, so no row's load supersedes another's. The port
    // 1 loopback address stands for a host that cannot be reached.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.query.isSearch() ? c.query.keyword : c.query.address);
        std::optional<ItemPageAnswer> answered;
        m_exchanges->loadItems(c.query, [&answered](ItemPageAnswer &answer) { answered = answer; });
        ASSERT_TRUE(settle());
        ASSERT_TRUE(answered);
        EXPECT_EQ(answered->failure.kind, c.kind);
        EXPECT_EQ(answered->query, c.query);
    }
    // The refusal's code, msg and sub_msg elements come back as code, message and subMessage.
    std::optional<ExchangeFailure> refusal;
    m_exchanges->loadItems(list("refused"),
                           [&refusal](ItemPageAnswer &answer) { refusal = answer.failure; });
    ASSERT_TRUE(settle());
    EXPECT_EQ(refusal->code, "7");
    EXPECT_EQ(refusal->message, "App Call Limited");
    EXPECT_EQ(refusal->subMessage, "This ban will last for 71 more seconds");

    // The 404 comes from the handler finding no answer for "missing".
    std::optional<ExchangeFailure> missing;
    m_exchanges->loadItems(list("missing"),
                           [&missing](ItemPageAnswer &answer) { missing = answer.failure; });
    ASSERT_TRUE(settle());
    EXPECT_EQ(missing->httpStatus, 404);
}

TEST_F(GatewayExchangesTest, TimeOutsAndBodyCapsApplyToLaterExchanges)
{
    answer("page", kPage);
    // The second limit is lowered so the request parked in hold, never released here, ends by
    // timing out.
    m_exchanges->setTransferLimits(2000, 300, Gateway::kMaxAnswerBytes);
    std::optional<ExchangeFailure> failure;
    m_exchanges->loadItems(list("hold"),
                           [&failure](ItemPageAnswer &answer) { failure = answer.failure; });
    ASSERT_TRUE(settle());
    EXPECT_EQ(failure->kind, ExchangeFailure::Kind::Timeout);

    // A cap of 16 bytes is far below kPage's length, so the same page that loads normally now
    // fails as TooLarge.
    m_exchanges->setTransferLimits(2000, 5000, 16);
    m_exchanges->loadItems(list("page"),
                           [&failure](ItemPageAnswer &answer) { failure = answer.failure; });
    ASSERT_TRUE(settle());
    EXPECT_EQ(failure->kind, ExchangeFailure::Kind::TooLarge);
}

TEST_F(GatewayExchangesTest, ItemPagesAndCategoryLevelsDoNotWaitForEachOther)
{
    // The category level is answered while an item page is still held on its own lane.
    answer("rest", "<r><item_cats><item_cat><cid>16</cid><name>女装</name>"
                   "<is_parent>true</is_parent></item_cat></item_cats></r>");
    bool itemsShown = false;
    std::optional<CategoryLevelAnswer> level;
    m_exchanges->loadItems(list("hold"), [&itemsShown](ItemPageAnswer &) { itemsShown = true; });
    ASSERT_TRUE(waitUntilHeld(1));
    m_exchanges->loadCategories("0", [&level](CategoryLevelAnswer &answer) { level = answer; });
    // settle() would not return here, because it waits for pending() to reach zero and the held
    // item page keeps it above that. This loop runs posted callbacks only until the level has
    // arrived.
    while (!level) {
        std::function<void()> apply;
        {
            std::unique_lock lock(m_mutex);
            ASSERT_TRUE(m_wake.wait_for(lock, std::chrono::seconds(10),
                                        [this] { return !m_posted.empty(); }));
            apply = std::move(m_posted.front());
            m_posted.pop_front();
        }
        apply();
    }
    EXPECT_FALSE(itemsShown);
    EXPECT_EQ(level->parentId, "0");
    ASSERT_EQ(level->categories.size(), 1u);
    EXPECT_EQ(level->categories[0].Name, "女装");
    // Releasing the held page lets its answer arrive, and settle() then runs its callback.
    release();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(itemsShown);
}

TEST_F(GatewayExchangesTest, DestroyingCancelsWhatIsInFlightAtOnce)
{
    bool shown = false;
    m_exchanges->loadItems(list("hold"), [&shown](ItemPageAnswer &) { shown = true; });
    // No answer is set for "rest" here, so this load may end in a 404 and post its callback before
    // destruction. The run after release() checks that such a callback does nothing.
    m_exchanges->loadCategories("0", [&shown](CategoryLevelAnswer &) { shown = true; });
    ASSERT_TRUE(waitUntilHeld(1));
    const auto started = Clock::now();
    destroyExchanges();
    // Well before the held answer comes (it never does until released).
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(5));
    // What the lanes handed over before they ended comes to nothing once the window's context
    // is gone with them.
    release();
    // The queue is swapped out under the lock and run outside it. settle() cannot be used because
    // it calls pending() on the exchanges, which are already gone.
    std::deque<std::function<void()>> posted;
    {
        const std::lock_guard lock(m_mutex);
        posted.swap(m_posted);
    }
    for (const auto &apply : posted)
        apply();
    EXPECT_FALSE(shown);
}

}  // namespace
}  // namespace quenbo
