/*
 * End-to-end tests for the picture download worker TImgDown, run against a local sandbox that
 * serves each picture at "/pic/<id>_b.jpg" and takes fault rules through its "/__control"
 * endpoints. Each test builds workers with startWorker, which registers them with the core object
 * and feeds them jobs. It then waits for the registry to empty and checks three things: the
 * repaint and failure callbacks, the files in the cache directory and the sandbox's request log.
 * The callbacks run on worker threads, so what they record is guarded by m_mutex and read back as
 * copies. Fault rules must be posted before the worker that meets them starts.
 */
#include "core/uDownimg.h"
#include "core/ucommon.h"
#include "local_http_server.h"
#include "pictures/picture_writers.h"
#include "sandbox/sandbox_server.h"
#include "started_common.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <mutex>
#include <thread>

namespace quenbo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A worker's transfers run side by side and end in any order.
std::vector<std::string> sorted(std::vector<std::string> ids)
{
    // Sorting makes the comparison independent of finishing order, so {"3", "1"} and {"1", "3"}
    // compare equal.
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The application's core object in a temporary program directory, a sandbox on a free
// loopback port, and the repaint requests and failure reports that workers make.
class DownloadWorkerTest : public ::testing::Test {
protected:
    // The sandbox runs with its default configuration; m_control is a client on the same port,
    // used for fault rules and for fetching served pictures to compare with the cache.
    void SetUp() override
    {
        m_sandbox = std::make_unique<sandbox::SandboxServer>(sandbox::SandboxConfig{});
        m_sandbox->start();
        m_control = std::make_unique<httplib::Client>("127.0.0.1", m_sandbox->port());
    }

    void TearDown() override
    {
        // Workers a test left registered are released while the core object they were built on
        // still runs, and only then is it stopped.
        m_common.ReleaseWorkers();
        m_started.stop();
    }

    std::string itemId(std::size_t index) const
    {
        // The index must lie within the sandbox catalogue; the tests here use indexes up to 67.
        return m_sandbox->catalogue().items()[index].numIid;
    }
    TDownPic job(std::size_t index) const
    {
        const std::string id = itemId(index);
        // The job's address has no suffix: for id 12 it is base + "/pic/12", and the worker asks
        // for "/pic/12_b.jpg".
        return {id, m_sandbox->baseUrl() + "/pic/" + id};
    }

    void setFault(const std::string &id, const std::string &kind, const std::string &extra = "")
    {
        // extra is appended to the form as it stands, so it must begin with '&', as in
        // "&delay_ms=60".
        const auto result =
            m_control->Post("/__control/fault", "picture=" + id + "&kind=" + kind + extra,
                            "application/x-www-form-urlencoded");
        // A fatal assertion inside this helper returns only from the helper; the calling test
        // continues past it.
        ASSERT_TRUE(result && result->status == 200);
    }

    // Makes, registers, fills and starts a worker the way the item answer parser does.
    TImgDown *startWorker(const std::vector<TDownPic> &jobs, bool start = true)
    {
        // The first callback is the repaint request and the second the failure report; both run on
        // worker threads, hence the lock.
        auto worker = std::make_unique<TImgDown>(
            m_common,
            [this](const std::string &id) {
                const std::lock_guard lock(m_mutex);
                m_refreshed.push_back(id);
            },
            [this](const std::string &id) {
                const std::lock_guard lock(m_mutex);
                m_failed.push_back(id);
            });
        // The raw pointer is taken before ownership moves into the registry, which keeps the
        // worker until it leaves.
        TImgDown *raw = worker.get();
        // The worker is registered before it is filled and started, so it is already listed when
        // it ends; with start false it stays registered and idle.
        m_common.AddWorker({raw->ThreadId(), std::move(worker)});
        for (const TDownPic &j : jobs)
            raw->AddJob(j);
        if (start)
            raw->Start();
        return raw;
    }

    // Waits, within a generous bound, until every worker has left the registry.
    bool waitForWorkers()
    {
        // At most 1000 rounds of 10 ms, about ten seconds, before giving up.
        for (int i = 0; i < 1000 && m_common.Workers.size() > 0; ++i)
            std::this_thread::sleep_for(10ms);
        return m_common.Workers.size() == 0;
    }

    std::vector<std::string> refreshed()
    {
        // Returns a copy taken under the lock, so a test reads a snapshot while workers may still
        // append.
        const std::lock_guard lock(m_mutex);
        return m_refreshed;
    }
    std::vector<std::string> failed()
    {
        const std::lock_guard lock(m_mutex);
        return m_failed;
    }

    // A picture is cached as "<id>.jpg" in the program's temporary directory.
    fs::path cacheFile(const std::string &id) const { return m_dir.tempDir() / (id + ".jpg"); }
    std::string servedPicture(const std::string &id)
    {
        // Fetches the picture straight from the sandbox, suffix included, to compare its bytes
        // with the cached file.
        const auto result = m_control->Get("/pic/" + id + "_b.jpg");
        return result ? result->body : std::string();
    }
    std::string fileBytes(const fs::path &path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::size_t cacheEntries() const
    {
        // Counts every entry, so a temporary file left next to the pictures would raise the count.
        return std::size_t(std::distance(fs::directory_iterator(m_dir.tempDir()), {}));
    }

    testsupport::StartedCommon m_started;
    testsupport::ProgramFolder &m_dir = m_started.folder();
    TCommon &m_common = m_started.common();
    std::unique_ptr<sandbox::SandboxServer> m_sandbox;
    std::unique_ptr<httplib::Client> m_control;
    std::mutex m_mutex;
    std::vector<std::string> m_refreshed;
    std::vector<std::string> m_failed;
};

TEST_F(DownloadWorkerTest, StoresEachPictureAndAsksForItsRepaint)
{
    startWorker({job(0), job(1), job(2)});
    ASSERT_TRUE(waitForWorkers());
    EXPECT_EQ(sorted(refreshed()), sorted({itemId(0), itemId(1), itemId(2)}));
    EXPECT_TRUE(failed().empty());
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(fileBytes(cacheFile(itemId(i))), servedPicture(itemId(i))) << i;
    EXPECT_EQ(cacheEntries(), 3u);  // no temporary file left behind
}

TEST_F(DownloadWorkerTest, CachedPicturesMakeNoRequest)
{
    // Addresses on a port nobody listens on: any request would fail and end the worker.
    std::vector<TDownPic> jobs;
    // Each id gets a cached file before the worker starts; port 9 has no listener, so a request
    // would fail.
    for (const char *id : {"11", "22", "33"}) {
        std::ofstream(cacheFile(id)) << "cached";
        jobs.push_back({id, "http://127.0.0.1:9/pic/" + std::string(id)});
    }
    startWorker(jobs);
    ASSERT_TRUE(waitForWorkers());
    // Compared without sorting: with every picture already cached, the repaints come in job order.
    EXPECT_EQ(refreshed(), (std::vector<std::string>{"11", "22", "33"}));
    EXPECT_TRUE(failed().empty());
    EXPECT_EQ(fileBytes(cacheFile("22")), "cached");
}

TEST_F(DownloadWorkerTest, FailedJobFailsOnlyItself)
{
    const struct {
        const char *kind;
        const char *extra;
    } faults[] = {
        {"not_found", ""},
        {"html", ""},
        {"redirect_loop", ""},
        {"drop", ""},
    };
    for (const auto &fault : faults) {
        SCOPED_TRACE(fault.kind);
        // Records and cache are reset for each fault kind; no worker is running then, since the
        // previous round waited for the registry to empty.
        m_refreshed.clear();
        m_failed.clear();
        for (const fs::directory_entry &entry : fs::directory_iterator(m_dir.tempDir()))
            fs::remove(entry.path());
        setFault(itemId(11), fault.kind, fault.extra);
        startWorker({job(10), job(11), job(12)});
        ASSERT_TRUE(waitForWorkers());
        EXPECT_EQ(sorted(refreshed()), sorted({itemId(10), itemId(12)}));
        EXPECT_EQ(failed(), std::vector<std::string>{itemId(11)});
        EXPECT_TRUE(fs::exists(cacheFile(itemId(10))));
        EXPECT_FALSE(fs::exists(cacheFile(itemId(11))));
        EXPECT_TRUE(fs::exists(cacheFile(itemId(12))));
        EXPECT_EQ(cacheEntries(), 2u);
        // Clears the fault rules so that the next round meets only its own fault on item 11.
        ASSERT_TRUE(m_control->Post("/__control/clear", "", "text/plain"));
    }
}

TEST_F(DownloadWorkerTest, CacheThatCannotBeWrittenIsAFailure)
{
    // With the temporary directory gone, every store fails: both jobs are reported as failures and
    // none is repainted.
    fs::remove_all(m_dir.tempDir());
    startWorker({job(13), job(14)});
    ASSERT_TRUE(waitForWorkers());
    EXPECT_TRUE(refreshed().empty());
    EXPECT_EQ(sorted(failed()), sorted({itemId(13), itemId(14)}));
}

TEST_F(DownloadWorkerTest, EmptyBodyIsStoredAsAnEmptyFile)
{
    // The "empty" fault serves a zero-length body, which is still stored and repainted.
    setFault(itemId(3), "empty");
    startWorker({job(3)});
    ASSERT_TRUE(waitForWorkers());
    EXPECT_EQ(refreshed(), std::vector<std::string>{itemId(3)});
    EXPECT_TRUE(failed().empty());
    ASSERT_TRUE(fs::exists(cacheFile(itemId(3))));
    EXPECT_EQ(fs::file_size(cacheFile(itemId(3))), 0u);
}

TEST_F(DownloadWorkerTest, DownloadAddressIsThePictureAddressWithSuffix)
{
    // "_b.jpg" is appended whatever the address ends with; the sandbox knows no picture
    // "abc.jpg_b.jpg", so that job fails, and the next one is still done.
    const std::size_t before = m_sandbox->receivedCount();
    // This job's address already ends in ".jpg"; it is requested as "/pic/abc.jpg_b.jpg".
    startWorker({{itemId(4), m_sandbox->baseUrl() + "/pic/abc.jpg"}, job(5)});
    ASSERT_TRUE(waitForWorkers());
    EXPECT_EQ(sorted(m_sandbox->receivedSince(before)),
              sorted({"/pic/abc.jpg_b.jpg", "/pic/" + itemId(5) + "_b.jpg"}));
    EXPECT_EQ(refreshed(), std::vector<std::string>{itemId(5)});
    EXPECT_EQ(failed(), std::vector<std::string>{itemId(4)});
    EXPECT_FALSE(fs::exists(cacheFile(itemId(4))));
}

TEST_F(DownloadWorkerTest, AnItemWithoutAPictureAddressAsksForNothing)
{
    const std::size_t before = m_sandbox->receivedCount();
    // An empty picture address is reported as a failure without any request, so only item 7's
    // picture is asked for.
    startWorker({{itemId(6), ""}, job(7)});
    ASSERT_TRUE(waitForWorkers());
    EXPECT_EQ(m_sandbox->receivedSince(before),
              std::vector<std::string>{"/pic/" + itemId(7) + "_b.jpg"});
    EXPECT_EQ(failed(), std::vector<std::string>{itemId(6)});
    EXPECT_EQ(refreshed(), std::vector<std::string>{itemId(7)});
}

TEST_F(DownloadWorkerTest, APictureCutShortIsNotKept)
{
    // A transfer cut short is a failure, and no partial file stays in the cache.
    setFault(itemId(8), "truncated");
    startWorker({job(8)});
    ASSERT_TRUE(waitForWorkers());
    EXPECT_EQ(failed(), std::vector<std::string>{itemId(8)});
    EXPECT_FALSE(fs::exists(cacheFile(itemId(8))));
}

TEST_F(DownloadWorkerTest, AtMostFourWorkerThreadsRunAtOnce)
{
    // Twelve batches of slow pictures: the later batches wait for a free slot, then every
    // picture arrives.
    std::vector<std::string> expected;
    // Twelve workers of two jobs each, items 20 to 43, every picture delayed by 60 ms.
    for (std::size_t batch = 0; batch < 12; ++batch) {
        std::vector<TDownPic> jobs;
        for (std::size_t k = 0; k < 2; ++k) {
            const std::size_t index = 20 + batch * 2 + k;
            setFault(itemId(index), "slow", "&delay_ms=60");
            jobs.push_back(job(index));
            expected.push_back(itemId(index));
        }
        startWorker(jobs);
    }
    // Checked right after the last start, while the slow transfers still run.
    EXPECT_LE(m_common.DownloadSlots.running(), TCommon::kMaxDownloadThreads);
    ASSERT_TRUE(waitForWorkers());
    std::vector<std::string> got = refreshed();
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
    // With twelve workers waiting, the peak reaches the cap exactly: the slots are filled and
    // never exceeded.
    EXPECT_EQ(m_common.DownloadSlots.peak(), TCommon::kMaxDownloadThreads);
    EXPECT_EQ(m_common.DownloadSlots.running(), 0u);
}

TEST_F(DownloadWorkerTest, ShutdownDropsTheWorkersWaitingForASlot)
{
    // Eight one-job workers with two-second delays: only the cap's number of them gets a slot and
    // the others wait.
    for (std::size_t batch = 0; batch < 8; ++batch) {
        setFault(itemId(60 + batch), "slow", "&delay_ms=2000");
        startWorker({job(60 + batch)});
    }
    EXPECT_EQ(m_common.DownloadSlots.running(), TCommon::kMaxDownloadThreads);
    // Release drops the running workers and the waiting ones alike; none reports anything or
    // leaves a file.
    m_common.ReleaseWorkers();
    EXPECT_TRUE(refreshed().empty());
    EXPECT_TRUE(failed().empty());
    EXPECT_EQ(cacheEntries(), 0u);
    EXPECT_EQ(m_common.DownloadSlots.running(), 0u);
}

TEST_F(DownloadWorkerTest, PicturesLargerThanAnItemPictureAreNotCached)
{
    // Small files whose headers claim sizes around the caps for downloaded pictures.
    const struct {
        // Each case gives a width, a height and whether the picture is expected to be cached. 4096
        // × 8 and 4000 × 4000 (16,000,000 pixels) are kept, while 4096 × 4000 (16,384,000) is not.
        // So beyond a side of at most 4096, the area is bounded too.
        int width, height;
        bool cached;
    } cases[] = {{4096, 8, true},
                 {4097, 8, false},
                 {8, 4097, false},
                 {4000, 4000, true},
                 {4096, 4000, false}};
    // A local server of the test's own serves these bodies, since the sandbox's pictures have
    // fixed sizes.
    testsupport::LocalHttpServer server;
    std::map<std::string, std::string> bodies;
    std::vector<TDownPic> jobs;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string id = std::to_string(700 + i);
        RgbaImage picture;
        // Only the size matters; the encoded picture is small, but its header carries the claimed
        // width and height.
        picture.allocate(cases[i].width, cases[i].height);
        const std::vector<std::uint8_t> jpeg = EncodeJpeg(picture);
        bodies["/pic/" + id + "_b.jpg"] = std::string(jpeg.begin(), jpeg.end());
        // Paths only for now; the server's base is put in front once it has started.
        jobs.push_back({id, "/pic/" + id});
    }
    server.server().Get(R"(/pic/.*)", [&](const httplib::Request &req, httplib::Response &res) {
        res.set_content(bodies.at(req.path), "image/jpeg");
    });
    server.start();
    for (TDownPic &job : jobs)
        job.PicUrl = server.baseUrl() + job.PicUrl;
    startWorker(jobs);
    ASSERT_TRUE(waitForWorkers());
    std::vector<std::string> refused;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(fs::exists(cacheFile(jobs[i].NumIid)), cases[i].cached)
            << cases[i].width << " x " << cases[i].height;
        if (!cases[i].cached)
            refused.push_back(jobs[i].NumIid);
    }
    EXPECT_EQ(sorted(failed()), sorted(refused));
}

TEST_F(DownloadWorkerTest, IdThatIsNotANumberGetsNoFile)
{
    // An id that is not a number is reported as a failure, and no file is written outside the
    // cache.
    startWorker({{"../escape", m_sandbox->baseUrl() + "/pic/" + itemId(6)}, job(7)});
    ASSERT_TRUE(waitForWorkers());
    EXPECT_EQ(refreshed(), std::vector<std::string>{itemId(7)});
    // Its row would wait for ever for a picture that has nowhere to go.
    EXPECT_EQ(failed(), std::vector<std::string>{"../escape"});
    EXPECT_FALSE(fs::exists(m_dir.path() / "escape.jpg"));
    // Only item 7's picture is in the cache.
    EXPECT_EQ(cacheEntries(), 1u);
}

TEST_F(DownloadWorkerTest, EmptyBatchLeavesTheRegistry)
{
    // A worker with no jobs still ends and leaves the registry.
    startWorker({});
    EXPECT_TRUE(waitForWorkers());
    EXPECT_TRUE(refreshed().empty());
    EXPECT_TRUE(failed().empty());
}

TEST_F(DownloadWorkerTest, NeverStartedWorkerIsReleasedAtShutdown)
{
    // Registered and filled but never started; release alone must remove it.
    startWorker({job(0), job(1)}, false);
    EXPECT_EQ(m_common.Workers.size(), 1u);
    m_common.ReleaseWorkers();
    EXPECT_EQ(m_common.Workers.size(), 0u);
    EXPECT_TRUE(refreshed().empty());
    EXPECT_TRUE(failed().empty());
    EXPECT_EQ(cacheEntries(), 0u);
}

TEST_F(DownloadWorkerTest, StopAbandonsTheTransferInFlight)
{
    // Twenty-second delays keep both transfers in flight when the workers are released.
    setFault(itemId(8), "slow", "&delay_ms=20000");
    setFault(itemId(9), "slow", "&delay_ms=20000");
    startWorker({job(8), job(9)});
    // Gives the transfers time to begin before the release.
    std::this_thread::sleep_for(200ms);
    const auto before = std::chrono::steady_clock::now();
    m_common.ReleaseWorkers();
    // The abort reaches a stalled transfer within the transfer library's progress interval,
    // far sooner than the answer would come.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 10s);
    // The abandoned transfer is no failure of its picture: a stopped worker reports nothing.
    EXPECT_TRUE(refreshed().empty());
    EXPECT_TRUE(failed().empty());
    EXPECT_EQ(cacheEntries(), 0u);
}

TEST_F(DownloadWorkerTest, RowsOnScreenAreFetchedFirstThenTheRestInOrder)
{
    // A latency that holds each transfer long enough to see which ones were asked for
    // together; the sandbox logs a request before it waits.
    ASSERT_TRUE(
        m_control->Post("/__control/fault", "latency_ms=300", "application/x-www-form-urlencoded"));
    // Fourteen jobs for items 30 to 43; results are named by offset, so 8 means item 38.
    constexpr std::size_t kJobs = 14;
    std::vector<TDownPic> jobs;
    for (std::size_t i = 0; i < kJobs; ++i)
        jobs.push_back(job(30 + i));
    const auto pictureOf = [&](std::size_t i) { return "/pic/" + itemId(30 + i) + "_b.jpg"; };
    // The requests with positions from to to since before, sorted, because the order within one
    // round of parallel transfers is open.
    const auto requested = [&](std::size_t before, std::size_t from, std::size_t to) {
        const std::vector<std::string> got = m_sandbox->receivedSince(before);
        return sorted({got.begin() + std::ptrdiff_t(from), got.begin() + std::ptrdiff_t(to)});
    };
    const auto pictures = [&](std::initializer_list<std::size_t> indexes) {
        std::vector<std::string> targets;
        for (const std::size_t i : indexes)
            targets.push_back(pictureOf(i));
        return sorted(targets);
    };
    const std::size_t parallel = TImgDown::kParallelDownloads;
    // The rounds checked below assume six transfers at a time.
    ASSERT_EQ(parallel, 6u);

    // The rows in view when the worker starts come first, then the others in list order.
    m_common.OnScreen.set({itemId(30 + 8), itemId(30 + 9)});
    const std::size_t before = m_sandbox->receivedCount();
    startWorker(jobs);
    // Waits, in rounds of 2 ms and at most 500 of them, for the first six requests.
    for (int i = 0; i < 500 && m_sandbox->receivedCount() - before < parallel; ++i)
        std::this_thread::sleep_for(2ms);
    ASSERT_EQ(m_sandbox->receivedCount() - before, parallel);
    // Rows 8 and 9 are on screen, so they come first; rows 0 to 3 in list order fill the round.
    EXPECT_EQ(requested(before, 0, parallel), pictures({8, 9, 0, 1, 2, 3}));

    // Scrolled further while those are in flight: the rows now in view go to the front, so
    // they come with the next round of transfers, ahead of the rows above them.
    m_common.OnScreen.set({itemId(30 + 13), itemId(30 + 12), itemId(30 + 1)});
    ASSERT_TRUE(waitForWorkers());
    // Second round: 13 and 12 are on screen (1 was already asked for), then 4 to 7 in order; the
    // third round takes the 10 and 11 left over.
    EXPECT_EQ(requested(before, parallel, 2 * parallel), pictures({12, 13, 4, 5, 6, 7}));
    EXPECT_EQ(requested(before, 2 * parallel, kJobs), pictures({10, 11}));
    EXPECT_EQ(refreshed().size(), kJobs);
}

TEST_F(DownloadWorkerTest, AnItemListedTwiceIsStoredOnce)
{
    // Both transfers are in flight together; the one that ends second finds the file stored
    // and leaves it as it is.
    ASSERT_TRUE(
        m_control->Post("/__control/fault", "latency_ms=200", "application/x-www-form-urlencoded"));
    const std::string id = itemId(40);
    const std::string file = cacheFile(id).string();
    std::mutex mutex;
    std::vector<ino_t> stored;  // the cache file's inode at each repaint request
    // This worker gets only a repaint callback; each repaint records the cache file's inode.
    auto worker = std::make_unique<TImgDown>(m_common, [&](const std::string &) {
        struct stat info {};
        const std::lock_guard lock(mutex);
        // An inode of 0 stands for a file missing at the repaint.
        stored.push_back(::stat(file.c_str(), &info) == 0 ? info.st_ino : 0);
    });
    TImgDown *raw = worker.get();
    m_common.AddWorker({raw->ThreadId(), std::move(worker)});
    raw->AddJob(job(40));
    raw->AddJob(job(40));
    raw->Start();
    ASSERT_TRUE(waitForWorkers());
    const std::lock_guard lock(mutex);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_NE(stored[0], ino_t(0));
    // The same inode at both repaints shows that the second transfer left the stored file in place
    // rather than replacing it.
    EXPECT_EQ(stored[1], stored[0]);
    EXPECT_EQ(fileBytes(cacheFile(id)), servedPicture(id));
    EXPECT_EQ(cacheEntries(), 1u);
}

TEST_F(DownloadWorkerTest, TwoBatchesRunSideBySide)
{
    // Item 22 is in both batches; the two workers run together, and each file must still match
    // what the sandbox serves.
    startWorker({job(20), job(21), job(22)});
    startWorker({job(22), job(23)});
    ASSERT_TRUE(waitForWorkers());
    for (std::size_t i = 20; i <= 23; ++i)
        EXPECT_EQ(fileBytes(cacheFile(itemId(i))), servedPicture(itemId(i))) << i;
}

}  // namespace
}  // namespace quenbo
