/*
 * Runs price checks of the favourites as a queue of batches. check picks the due ids, sendNextCall
 * sends the front batch through the exchanges, and apply records each answer, announces drops and
 * sends the next batch until the queue is empty. A refusal with code "7" keeps its batch at the
 * front for the one-shot ban timer to resend. Any other failure, or a database error, empties the
 * queue and so ends the check. m_asked decides whether the status line reports the outcome.
 */
#include "ui/favourites/price_watcher.h"

#include "core/ucommon.h"
#include "gateway/gateway_exchanges.h"
#include "ui/favourites/desktop_notice.h"
#include "ui/widgets/message_box.h"

#include <QInputDialog>
#include <QTimer>

#include <algorithm>
#include <ctime>

namespace quenbo {

namespace {

// How long a call limit is waited out when the platform does not say.
constexpr int kDefaultBanSeconds = 60;
// How often the schedule looks for favourites whose price is stale.
constexpr int kScheduleMs = 10 * 60 * 1000;

}  // namespace

PriceWatcher::PriceWatcher(TCommon &common, GatewayExchanges &exchanges, StatusLine &status,
                           QObject *parent)
    : QObject(parent)
    , m_common(common)
    , m_exchanges(exchanges)
    , m_status(status)
    , m_schedule(new QTimer(this))
    , m_ban(new QTimer(this))
    , m_notice(new DesktopNotice(this))
{
    m_schedule->setObjectName(QStringLiteral("trm_prices"));
    m_schedule->setInterval(kScheduleMs);
    // Scheduled checks are unasked, so the status line shows only their failures and drop news,
    // and the price topic is cleared when they finish.
    connect(m_schedule, &QTimer::timeout, this, [this] { check(false, false); });
    m_ban->setObjectName(QStringLiteral("trm_priceBan"));
    m_ban->setSingleShot(true);
    // Single-shot: each call limit starts it once, and its timeout resends the batch still at the
    // front of the queue.
    connect(m_ban, &QTimer::timeout, this, &PriceWatcher::sendNextCall);
}

PriceWatcher::~PriceWatcher() = default;

void PriceWatcher::start()
{
    if (m_started)
        return;
    m_started = true;
    m_schedule->start();
    // The first check runs at once rather than waiting for the schedule's first ten-minute
    // timeout.
    check(false, false);
}

void PriceWatcher::say(std::string text, bool alarm)
{
    m_status.set(StatusLine::Topic::Prices, std::move(text), alarm);
    emit statusChanged();
}

void PriceWatcher::check(bool all, bool asked)
{
    if (!m_common.Settings.todaysItemMethod()) {
        if (asked)
            say("检查价格需要新版商品接口（资源包 config.ini 的 ItemMethod）");
        return;
    }
    // A request made while a check runs is folded into it: an ask makes the running check report
    // its end, while the all flag of this request is dropped.
    if (checking()) {
        m_asked = m_asked || asked;
        return;
    }
    std::vector<std::vector<std::string>> due;
    try {
        const auto entries = m_common.Favourites.history().entries();
        const IdList &ids = m_common.Favourites.ids();
        due = DuePriceChecks({ids.begin(), ids.end()}, entries, std::time(nullptr), all);
    } catch (const DatabaseError &error) {
        say(error.what(), true);
        return;
    }
    m_asked = asked;
    m_checked = 0;
    if (due.empty()) {
        if (asked)
            say("没有可以检查价格的收藏");
        return;
    }
    m_calls.assign(due.begin(), due.end());
    if (asked)
        say("正在检查收藏的价格 …");
    sendNextCall();
}

void PriceWatcher::sendNextCall()
{
    if (m_calls.empty())
        return;
    m_exchanges.checkPrices(m_calls.front(), [this](PriceCheckAnswer &answer) { apply(answer); });
}

void PriceWatcher::apply(PriceCheckAnswer &answer)
{
    const ExchangeFailure &failure = answer.failure;
    if (failure.kind == ExchangeFailure::Kind::Refused && failure.code == "7") {
        // The platform's ban is waited out, then the same call goes again.
        const int seconds = BanSeconds(failure).value_or(kDefaultBanSeconds);
        // max keeps the wait at least one second, even for a zero or negative figure; with no
        // figure, 60 s becomes 60000 ms. The batch is not popped, so the timer's sendNextCall
        // sends the same ids again.
        m_ban->start(std::max(1, seconds) * 1000);
        if (m_asked)
            say("检查价格：" + DescribeForUser(failure) + "，稍后自动继续");
        return;
    }
    if (failure.failed()) {
        // Clearing the queue is what ends the check: checking() turns false and the remaining
        // batches are dropped.
        m_calls.clear();
        say(FailureLine("价格检查失败", failure), true);
        return;
    }
    m_calls.pop_front();
    // A favourite removed while its call was out is not watched again.
    std::erase_if(answer.asked,
                  [this](const std::string &id) { return !m_common.Favourites.contains(id); });
    std::unordered_map<std::string, PriceWatchEntry> entries;
    try {
        PriceHistory &history = m_common.Favourites.history();
        // The check's time, the filtered ids and the readings go into the history first. entries
        // is read afterwards, so announceDrops sees the new points.
        history.recordCheck(std::time(nullptr), answer.asked, answer.readings);
        entries = history.entries();
    } catch (const DatabaseError &error) {
        m_calls.clear();
        say(error.what(), true);
        return;
    }
    // Only ids left after the filtering are counted, so removed favourites are not in the summary.
    m_checked += answer.asked.size();
    emit changed();
    announceDrops(entries);
    // Drops are announced before the next call goes out, so each batch's news comes as it arrives.
    if (checking()) {
        sendNextCall();
        return;
    }
    if (m_asked)
        say("已检查 " + std::to_string(m_checked) + " 件收藏的价格");
    else
        m_status.clear(StatusLine::Topic::Prices);
    m_asked = false;
    emit statusChanged();
}

std::unordered_map<std::string, PriceWatchView> PriceWatcher::views() const
{
    std::unordered_map<std::string, PriceWatchView> views;
    try {
        const auto entries = m_common.Favourites.history().entries();
        for (const TTaoBaoData &record : m_common.Favourites.records()) {
            const auto entry = entries.find(record.NumIid);
            views.emplace(
                record.NumIid,
                DescribePriceWatch(record, entry == entries.end() ? nullptr : &entry->second));
        }
    } catch (const DatabaseError &) {
        // The rows say nothing of their prices; the check that wrote them says what failed.
        views.clear();
    }
    return views;
}

void PriceWatcher::announceDrops(const std::unordered_map<std::string, PriceWatchEntry> &entries)
{
    DropDecisions decisions;
    try {
        PriceHistory &history = m_common.Favourites.history();
        // announce lists the drops to send and rearm the ids whose announced mark is cleared. Both
        // are written before any notice goes out.
        decisions =
            DecideDropNews(m_common.Favourites.records(), entries, m_common.Settings.DropPercent);
        // Marked before it is sent, so a drop is never announced twice, also when the program
        // ends before the notification is shown.
        for (const PriceDropNews &news : decisions.announce)
            history.setDropAnnounced(news.id, true);
        for (const std::string &id : decisions.rearm)
            history.setDropAnnounced(id, false);
    } catch (const DatabaseError &error) {
        say(error.what(), true);
        return;
    }
    for (const PriceDropNews &news : decisions.announce) {
        const std::string text = DropNewsText(news);
        // The notice belongs to this watcher, so its fallback never outlives it.
        m_notice->send(QString::fromStdString(DropNewsTitle()), QString::fromStdString(text),
                       [this, text] { say("降价：" + text); });
    }
}

void PriceWatcher::askDropPercent(QWidget *parent)
{
    ProgramSettings &settings = m_common.Settings;
    bool ok = false;
    const int percent = QInputDialog::getInt(
        parent, QStringLiteral("降价提醒"),
        QStringLiteral("收藏的商品比收藏时便宜多少（%）时提醒："), settings.DropPercent,
        ProgramSettings::kMinDropPercent, ProgramSettings::kMaxDropPercent, 1, &ok);
    // Cancel or an unchanged value writes nothing.
    if (!ok || percent == settings.DropPercent)
        return;
    // The value is set in memory before saving, so a failing save shows the error yet keeps the
    // new value in memory.
    settings.DropPercent = percent;
    try {
        settings.saveDropPercent();
    } catch (const std::exception &error) {
        showErrorMessage(parent, QString::fromUtf8(error.what()));
    }
}

}  // namespace quenbo
