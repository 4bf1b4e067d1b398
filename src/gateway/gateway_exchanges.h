#pragma once

#include "core/uTypeData.h"
#include "gateway/exchange_failure.h"
#include "gateway/exchange_lane.h"
#include "gateway/gateway.h"
#include "gateway/item_page.h"
#include "gateway/version_check.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quenbo {

class TCommon;

// What an item page exchange brings back: the page read on the lane, to be shown on the window's
// thread, and what went wrong, if anything (the page is then empty).
struct ItemPageAnswer {
    ItemQuery query;  // what was asked for
    ItemPage page;
    ExchangeFailure failure;
};

// What a category level exchange brings back for the parent it asked about.
struct CategoryLevelAnswer {
    std::string parentId;
    std::vector<TShopClass> categories;
    ExchangeFailure failure;
};

// What one price check brings back: the ids it asked about, the readings of those the platform
// still promotes, and what went wrong, if anything (the readings are then empty).
struct PriceCheckAnswer {
    std::vector<std::string> asked;
    std::vector<PriceReading> readings;
    ExchangeFailure failure;
};

// What the version check brings back.
struct UpdateAnswer {
    UpdateOffer offer;
    ExchangeFailure failure;
};

// The window's exchanges with the gateway and the maker's site, run off the window's thread:
// item pages on one lane, category levels on a second, the favourites' price checks on a third,
// the version file on a fourth, each lane with its own keep-alive connection. Every exchange is
// fetched and read on its lane; its answer reaches the window's thread through post and is handed
// to its done function there, unless the exchange was cancelled meanwhile. A newer item page
// supersedes an older one. Everything but the lanes' own work runs on the window's thread.
class GatewayExchanges {
public:
    // Hands apply to the window's thread, to be run there later (a queued call). The function
    // may be called from any thread. apply must not run once the exchanges are destroyed: the
    // window ties it to a context object that goes right after them, which drops it.
    using Post = std::function<void(std::function<void()> apply)>;

    // common signs the requests and must outlive the exchanges.
    GatewayExchanges(const TCommon &common, Post post);
    // Cancels every exchange in flight and waits for the lanes, each within its client's
    // abort poll. No done function runs after this.
    ~GatewayExchanges();
    GatewayExchanges(const GatewayExchanges &) = delete;
    GatewayExchanges &operator=(const GatewayExchanges &) = delete;

    // The address of the query's list; see Gateway::itemQueryAddress.
    std::string itemQueryAddress(const ItemQuery &query) const;

    // Time-outs and the body cap of the exchanges that start from now on.
    void setTransferLimits(long connectMs, long totalMs, std::size_t maxBodyBytes);

    // Fetches and reads the item answer of the query, its address signed now. Cancels the item
    // page exchange before it, whose done function then never runs.
    void loadItems(const ItemQuery &query, std::function<void(ItemPageAnswer &)> done);
    // Cancels the item page exchange in flight, if any.
    void cancelItems();
    // Fetches and reads the subcategories of parentId; exchanges for several parents queue.
    void loadCategories(const std::string &parentId,
                        std::function<void(CategoryLevelAnswer &)> done);
    // Asks the item information for ids (of today's form, at most kMaxItemInfoIds); checks
    // queue behind each other.
    void checkPrices(const std::vector<std::string> &ids,
                     std::function<void(PriceCheckAnswer &)> done);
    // Fetches and reads the version file under siteUrl.
    void checkForUpdate(const std::string &siteUrl, std::function<void(UpdateAnswer &)> done);

    // How many exchanges were handed in and have not come back to the window's thread yet
    // (cancelled ones included until their lane lets go of them).
    std::size_t pending() const { return m_state->pending; }

private:
    struct State {
        std::size_t pending = 0;
    };
    struct Limits {
        long connectMs = HttpClient::kConnectTimeoutMs;
        long totalMs = HttpClient::kTotalTimeoutMs;
        std::size_t maxBodyBytes = Gateway::kMaxAnswerBytes;
    };

    // Runs fetch on lane, then posts its answer to done.
    template <class Answer>
    ExchangeLane::CancelFlag submit(ExchangeLane &lane,
                                    std::function<void(const std::atomic<bool> &, Answer &)> fetch,
                                    std::function<void(Answer &)> done);
    Limits limits() const;

    Post m_post;
    std::shared_ptr<State> m_state = std::make_shared<State>();
    mutable std::mutex m_limitsMutex;
    Limits m_limits;
    ExchangeLane::CancelFlag m_itemsInFlight;

    // The conversations are declared before the lanes, so the lanes' threads end first.
    Gateway m_itemsGateway;
    Gateway m_categoriesGateway;
    Gateway m_pricesGateway;
    ExchangeLane m_itemsLane;
    ExchangeLane m_categoriesLane;
    ExchangeLane m_pricesLane;
    ExchangeLane m_siteLane;
};

}  // namespace quenbo
