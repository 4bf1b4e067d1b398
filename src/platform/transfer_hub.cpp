#include "platform/transfer_hub.h"

#include <utility>

namespace quenbo {

namespace {

// How long a line's wait sleeps before it looks at its abort flag again.
constexpr std::chrono::milliseconds kAbortPoll{20};

}  // namespace

// What a line and the hub's thread share: the line's ended transfers and whether the line has
// given them up. It lives as long as either side holds it, so the hub never writes into a line
// that is gone, and a transfer's abort flag stays valid while the hub runs it.
struct TransferHub::Mailbox {
    std::atomic<bool> abandoned{false};
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<ParallelFetch::Result> ended;  // guarded by mutex
};

TransferHub::~TransferHub()
{
    {
        const std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_queued.notify_one();
    m_fetch.wake();
    if (m_thread.joinable())
        m_thread.join();
}

void TransferHub::warm()
{
    submit(Request{});
}

void TransferHub::submit(Request request)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_quit)
            return;
        m_requests.push_back(std::move(request));
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }
    m_queued.notify_one();
    m_fetch.wake();
}

void TransferHub::run()
{
    for (;;) {
        std::deque<Request> requests;
        {
            std::unique_lock lock(m_mutex);
            // With nothing in flight there is nothing to drive until a request comes.
            if (m_fetch.pending() == 0)
                m_queued.wait(lock, [this] { return m_quit || !m_requests.empty(); });
            if (m_quit)
                return;
            requests.swap(m_requests);
        }
        startQueued(requests);
        for (ParallelFetch::Result &result : m_fetch.wait()) {
            m_lastEnded = std::chrono::steady_clock::now();
            const auto found = m_owners.find(result.tag);
            if (found == m_owners.end())
                continue;
            Owner owner = std::move(found->second);
            m_owners.erase(found);
            if (!result.error)
                m_lastSucceeded = owner.address;
            if (!owner.mailbox || owner.mailbox->abandoned)
                continue;
            result.tag = owner.tag;
            {
                const std::lock_guard lock(owner.mailbox->mutex);
                owner.mailbox->ended.push_back(std::move(result));
            }
            owner.mailbox->arrived.notify_one();
        }
    }
}

void TransferHub::startQueued(std::deque<Request> &requests)
{
    for (Request &request : requests) {
        if (!request.mailbox) {
            if (m_fetch.pending() > 0 || m_lastSucceeded.empty() ||
                std::chrono::steady_clock::now() - m_lastEnded < m_warmAfterIdle)
                continue;
            const std::uint64_t tag = m_nextTag++;
            m_owners.emplace(tag, Owner{nullptr, 0, m_lastSucceeded});
            m_fetch.connect(tag, m_lastSucceeded);
            continue;
        }
        if (request.mailbox->abandoned)
            continue;
        const std::uint64_t tag = m_nextTag++;
        const std::atomic<bool> *abandoned = &request.mailbox->abandoned;
        m_owners.emplace(tag, Owner{std::move(request.mailbox), request.tag, request.address});
        m_fetch.add(tag, request.address, abandoned);
    }
}

TransferHub::Line::Line(TransferHub &hub)
    : m_hub(hub)
    , m_mailbox(std::make_shared<Mailbox>())
{
}

TransferHub::Line::~Line()
{
    if (m_waiting.empty())
        return;
    m_mailbox->abandoned = true;
    m_hub.m_fetch.wake();
}

void TransferHub::Line::setAbortFlag(const std::atomic<bool> *flag)
{
    m_abort = flag;
}

void TransferHub::Line::add(std::uint64_t tag, const std::string &address)
{
    m_waiting.emplace(tag, address);
    if (m_abort && m_abort->load()) {
        const std::lock_guard lock(m_mailbox->mutex);
        m_mailbox->ended.push_back(
            {tag,
             {},
             HttpError("GET " + HttpClient::wireAddress(address) + ": aborted",
                       HttpError::Reason::Aborted)});
        return;
    }
    m_hub.submit(Request{m_mailbox, tag, address});
}

std::size_t TransferHub::Line::pending() const
{
    return m_waiting.size();
}

std::vector<ParallelFetch::Result> TransferHub::Line::wait()
{
    std::vector<ParallelFetch::Result> ended;
    if (m_waiting.empty())
        return ended;
    std::unique_lock lock(m_mailbox->mutex);
    while (m_mailbox->ended.empty() && !(m_abort && m_abort->load()))
        m_mailbox->arrived.wait_for(lock, kAbortPoll);
    ended.swap(m_mailbox->ended);
    lock.unlock();
    for (const ParallelFetch::Result &result : ended)
        m_waiting.erase(result.tag);
    if (m_abort && m_abort->load()) {
        // The hub ends the transfers still running; their results are no longer wanted.
        m_mailbox->abandoned = true;
        m_hub.m_fetch.wake();
        for (const auto &[tag, address] : std::exchange(m_waiting, {}))
            ended.push_back({tag,
                             {},
                             HttpError("GET " + HttpClient::wireAddress(address) + ": aborted",
                                       HttpError::Reason::Aborted)});
    }
    return ended;
}

}  // namespace quenbo
