/*
 * Runs the window's gateway and site fetches on four ExchangeLane threads, each gateway lane with
 * its own Gateway, and brings every answer back through the Post function. submit raises a shared
 * pending count, builds the answer on the lane, then posts a closure that lowers the count and
 * calls done only if the exchange's cancel flag is still clear. Transfer limits are copied under a
 * mutex on the caller's thread when an exchange is handed in, and ExchangeScope applies them to
 * the lane's connection only while the fetch runs. loadItems cancels the item exchange before it,
 * so only the newest item page reaches its done function.
 */
#include "gateway/gateway_exchanges.h"

#include "platform/http_client.h"

#include <utility>

namespace quenbo {

namespace {

// Gives gateway's connection the limits and the cancel flag of one exchange for as long as the
// exchange runs on the lane.
class ExchangeScope {
public:
    ExchangeScope(Gateway &gateway, const std::atomic<bool> &cancelled, long connectMs,
                  long totalMs, std::size_t maxBodyBytes)
        : m_http(gateway.http())
    {
        // Set anew for every exchange, so limits changed between exchanges take effect on the next
        // one, overriding the cap the Gateway constructor set.
        m_http.setTimeouts(connectMs, totalMs);
        m_http.setMaxBodyBytes(maxBodyBytes);
        m_http.setAbortFlag(&cancelled);
    }
    // The flag lives only as long as this exchange's job; clearing it stops the connection from
    // polling it during a later exchange.
    ~ExchangeScope() { m_http.setAbortFlag(nullptr); }
    ExchangeScope(const ExchangeScope &) = delete;
    ExchangeScope &operator=(const ExchangeScope &) = delete;

private:
    HttpClient &m_http;
};

}  // namespace

GatewayExchanges::GatewayExchanges(const TCommon &common, Post post)
    : m_post(std::move(post))
    , m_itemsGateway(common)
    , m_categoriesGateway(common)
    , m_pricesGateway(common)
{
}

// The lanes cancel and join in their destructors.
GatewayExchanges::~GatewayExchanges() = default;

// Runs on the caller's thread while the items lane may be fetching on the same Gateway.
std::string GatewayExchanges::itemQueryAddress(const ItemQuery &query) const
{
    // Signing reads only the settings, never the connection the items lane uses.
    return m_itemsGateway.itemQueryAddress(query);
}

void GatewayExchanges::setTransferLimits(long connectMs, long totalMs, std::size_t maxBodyBytes)
{
    // The lock pairs with limits(), which copies the whole triple at once, so a reader never sees
    // a mix of old and new values.
    const std::lock_guard lock(m_limitsMutex);
    m_limits = {connectMs, totalMs, maxBodyBytes};
}

GatewayExchanges::Limits GatewayExchanges::limits() const
{
    const std::lock_guard lock(m_limitsMutex);
    return m_limits;
}

template <class Answer>
ExchangeLane::CancelFlag
GatewayExchanges::submit(ExchangeLane &lane,
                         std::function<void(const std::atomic<bool> &, Answer &)> fetch,
                         std::function<void(Answer &)> done)
{
    // Raised on the caller's thread before the job is queued and lowered only in the posted
    // closure, so pending counts an exchange from hand-in until it is back on the window's thread.
    ++m_state->pending;
    return lane.submit([post = m_post, state = m_state, fetch = std::move(fetch),
                        done = std::move(done)](const ExchangeLane::CancelFlag &cancelled) {
        // Held by a shared pointer so the posted closure keeps the answer alive after the lane's
        // job has returned.
        auto answer = std::make_shared<Answer>();
        fetch(*cancelled, *answer);
        // Every exchange comes back once, so the window can tell when none is out; only one
        // that is still wanted reaches its done function.
        post([state, done, answer, cancelled] {
            --state->pending;
            // Checked when the closure runs on the window's thread, so a cancel that comes after
            // the fetch finished but before the post is handled still keeps done from running.
            if (!cancelled->load())
                done(*answer);
        });
    });
}

void GatewayExchanges::loadItems(const ItemQuery &query, std::function<void(ItemPageAnswer &)> done)
{
    // Cancelling before submitting means an older page whose answer is already queued is dropped
    // when it arrives.
    cancelItems();
    // A snapshot: a later setTransferLimits does not touch this exchange.
    const Limits limits = this->limits();
    m_itemsInFlight = submit<ItemPageAnswer>(
        m_itemsLane,
        [this, query, address = itemQueryAddress(query), limits](const std::atomic<bool> &cancelled,
                                                                 ItemPageAnswer &answer) {
            const ExchangeScope scope(m_itemsGateway, cancelled, limits.connectMs, limits.totalMs,
                                      limits.maxBodyBytes);
            answer.query = query;
            answer.failure = m_itemsGateway.fetchItems(address, answer.page);
        },
        std::move(done));
}

void GatewayExchanges::cancelItems()
{
    if (m_itemsInFlight)
        m_itemsInFlight->store(true);
    // Dropping the flag means a second cancelItems does nothing, and the next loadItems stores its
    // own flag here.
    m_itemsInFlight.reset();
}

void GatewayExchanges::loadCategories(const std::string &parentId,
                                      std::function<void(CategoryLevelAnswer &)> done)
{
    const Limits limits = this->limits();
    // Signed now, on the window's thread, like the item pages.
    const std::string address = m_categoriesGateway.categoryQueryAddress(parentId);
    // The returned flag is not kept, so a category exchange cannot be cancelled from here once it
    // is handed in.
    submit<CategoryLevelAnswer>(
        m_categoriesLane,
        [this, parentId, address, limits](const std::atomic<bool> &cancelled,
                                          CategoryLevelAnswer &answer) {
            const ExchangeScope scope(m_categoriesGateway, cancelled, limits.connectMs,
                                      limits.totalMs, limits.maxBodyBytes);
            answer.parentId = parentId;
            answer.failure = m_categoriesGateway.fetchCategories(address, answer.categories);
        },
        std::move(done));
}

void GatewayExchanges::checkPrices(const std::vector<std::string> &ids,
                                   std::function<void(PriceCheckAnswer &)> done)
{
    const Limits limits = this->limits();
    const std::string address = m_pricesGateway.itemInfoQueryAddress(ids);
    submit<PriceCheckAnswer>(
        m_pricesLane,
        [this, ids, address, limits](const std::atomic<bool> &cancelled, PriceCheckAnswer &answer) {
            const ExchangeScope scope(m_pricesGateway, cancelled, limits.connectMs, limits.totalMs,
                                      limits.maxBodyBytes);
            answer.asked = ids;
            answer.failure = m_pricesGateway.fetchItemInfo(address, answer.readings);
        },
        std::move(done));
}

void GatewayExchanges::checkForUpdate(const std::string &siteUrl,
                                      std::function<void(UpdateAnswer &)> done)
{
    // No ExchangeScope: this fetch does not use the stored limits and gets only the cancel flag,
    // passed straight to FetchUpdateOffer.
    submit<UpdateAnswer>(
        m_siteLane,
        [siteUrl](const std::atomic<bool> &cancelled, UpdateAnswer &answer) {
            try {
                answer.offer = FetchUpdateOffer(siteUrl, &cancelled);
            } catch (const std::exception &error) {
                // On a throw the offer keeps its default value and only failure tells what went
                // wrong.
                answer.failure = DescribeFailure(error);
            }
        },
        std::move(done));
}

}  // namespace quenbo
