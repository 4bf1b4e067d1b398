#pragma once

#include "platform/http_client.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The transfers of several threads on one ParallelFetch, driven by a thread of the hub's own,
// so that they share one connection cache: at most ParallelFetch::kMaxHostConnections
// connections to a host in all, one HTTP/2 connection where the host offers it, and the
// connections kept from one user to the next.

namespace quenbo {

class TransferHub {
    // What a line and the hub's thread share.
    struct Mailbox;

public:
    // A connection used this recently is taken to be still open: every server keeps an idle
    // connection at least a few seconds, so warming it would only add a request.
    static constexpr std::chrono::milliseconds kWarmAfterIdle{3000};

    explicit TransferHub(std::chrono::milliseconds warmAfterIdle = kWarmAfterIdle)
        : m_warmAfterIdle(warmAfterIdle)
    {
    }
    // Ends every transfer and waits for the hub's thread. Every Line must be gone.
    ~TransferHub();
    TransferHub(const TransferHub &) = delete;
    TransferHub &operator=(const TransferHub &) = delete;

    // One user's share of the hub, with ParallelFetch's calls; used by one thread at a time.
    // Its results come back only to it, and its transfers end with it.
    class Line {
    public:
        explicit Line(TransferHub &hub);
        // Abandons the transfers still pending; the hub ends them.
        ~Line();
        Line(const Line &) = delete;
        Line &operator=(const Line &) = delete;

        // While *flag is true, transfers in flight end as Reason::Aborted and added ones do
        // not start; the flag must outlive the line.
        void setAbortFlag(const std::atomic<bool> *flag);
        // Starts a GET of address; its result carries tag.
        void add(std::uint64_t tag, const std::string &address);
        // Transfers added and not yet handed back by wait().
        std::size_t pending() const;
        // Waits until at least one of this line's transfers has ended and hands back those
        // that have, in the order they ended; empty when none is pending. Once the abort flag
        // is set, every pending transfer ends at once as aborted.
        std::vector<ParallelFetch::Result> wait();

    private:
        TransferHub &m_hub;
        std::shared_ptr<Mailbox> m_mailbox;
        std::map<std::uint64_t, std::string> m_waiting;  // tag to address, not yet handed back
        const std::atomic<bool> *m_abort = nullptr;
    };

    // Opens the connection to the host the last transfer that succeeded went to, by a HEAD of
    // its address, so that the next batch to that host does not wait for a handshake. Nothing
    // while transfers run or within warmAfterIdle of the last one's end (the connection is
    // open), and nothing before any transfer has succeeded. Any thread.
    void warm();

private:
    struct Request {
        std::shared_ptr<Mailbox> mailbox;  // null for a warm-up
        std::uint64_t tag = 0;
        std::string address;
    };
    struct Owner {
        std::shared_ptr<Mailbox> mailbox;  // null for a warm-up
        std::uint64_t tag = 0;
        std::string address;
    };

    // Queues a request for the hub's thread, starting the thread the first time.
    void submit(Request request);
    // The hub's thread: starts what is queued, drives the transfers and hands each result to
    // its line.
    void run();
    void startQueued(std::deque<Request> &requests);

    std::mutex m_mutex;
    std::condition_variable m_queued;
    std::deque<Request> m_requests;  // guarded by m_mutex
    bool m_quit = false;             // guarded by m_mutex
    std::thread m_thread;            // started under m_mutex
    // The hub's thread only, besides ParallelFetch::wake. The owners hold the abort flags the
    // transfers still pending at the end read while they are removed, so they are declared
    // first and destroyed after the transfers.
    std::map<std::uint64_t, Owner> m_owners;
    ParallelFetch m_fetch;
    std::uint64_t m_nextTag = 0;
    std::string m_lastSucceeded;
    std::chrono::steady_clock::time_point m_lastEnded;
    const std::chrono::milliseconds m_warmAfterIdle;
};

}  // namespace quenbo
