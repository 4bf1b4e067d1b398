/*
 * Runs the price checks of the favourites and shows their outcome. StartPriceCheck asks
 * DuePriceChecks for batches of favourite ids and queues them in FPriceChecks. SendNextPriceCheck
 * sends the front batch through FExchanges. ApplyPriceCheck receives each answer, records it in
 * the price history, refreshes the rows, announces drops and sends the next batch until the queue
 * is empty. Only one run is in flight at a time: a start while batches are queued only widens
 * whether the run reports to the status line, and FPriceCheckAsked and FPricesChecked carry that
 * report across the batches.
 */
#include "ui/ufrmmain.h"

#include "core/ucommon.h"
#include "gateway/gateway_exchanges.h"
#include "session/price_watch.h"
#include "ui/desktop_notice.h"
#include "ui/message_box.h"
#include "ui/picture_button.h"
#include "ui/uItemTree.h"

#include <QInputDialog>
#include <QTimer>

#include <ctime>

namespace quenbo {

namespace {

// How long a call limit is waited out when the platform does not say.
constexpr int kDefaultBanSeconds = 60;

}  // namespace

void Tfrm_main::N_CheckPricesClick()
{
    // Passes true for both all and asked, so this run's progress and outcome are written to the
    // status line.
    StartPriceCheck(true, true);
}

void Tfrm_main::N_DropAlertClick()
{
    ProgramSettings &settings = FCommon->Settings;
    bool ok = false;
    const int percent = QInputDialog::getInt(
        this, QStringLiteral("降价提醒"), QStringLiteral("收藏的商品比收藏时便宜多少（%）时提醒："),
        settings.DropPercent, ProgramSettings::kMinDropPercent, ProgramSettings::kMaxDropPercent, 1,
        &ok);
    // Cancelling the dialog or keeping the current percentage saves nothing.
    if (!ok || percent == settings.DropPercent)
        return;
    // The setting changes in memory before it is saved, so it takes effect for this run of the
    // program even when saving raises and the error is shown.
    settings.DropPercent = percent;
    try {
        settings.saveDropPercent();
    } catch (const std::exception &error) {
        showErrorMessage(this, QString::fromUtf8(error.what()));
    }
}

void Tfrm_main::StartPriceCheck(bool all, bool asked)
{
    // Without the MaterialSearch method no check runs; a check nobody asked for ends without a
    // status line, with only the progress refreshed.
    if (FCommon->Settings.Method != ItemMethod::MaterialSearch) {
        if (asked)
            FStatus.set(StatusLine::Topic::Prices,
                        "检查价格需要新版商品接口（资源包 config.ini 的 ItemMethod）");
        ShowProgress();
        return;
    }
    // A run is already in flight: its batches are not replaced, and a request from the user makes
    // the rest of that run report to the status line.
    if (!FPriceChecks.empty()) {
        FPriceCheckAsked = FPriceCheckAsked || asked;
        return;
    }
    std::vector<std::vector<std::string>> due;
    try {
        const auto entries = FCommon->Favourites.history().entries();
        const IdList &ids = FCommon->Favourites.ids();
        // Each element of due is one batch of favourite ids, sent as one call; all and the current
        // time are passed on to DuePriceChecks.
        due = DuePriceChecks({ids.begin(), ids.end()}, entries, std::time(nullptr), all);
    } catch (const DatabaseError &error) {
        FStatus.set(StatusLine::Topic::Prices, error.what(), true);
        ShowProgress();
        return;
    }
    // The report state is reset only here, when a new run starts, not when a start is merged into
    // a running one.
    FPriceCheckAsked = asked;
    FPricesChecked = 0;
    if (due.empty()) {
        if (asked)
            FStatus.set(StatusLine::Topic::Prices, "没有可以检查价格的收藏");
        ShowProgress();
        return;
    }
    FPriceChecks.assign(due.begin(), due.end());
    if (asked) {
        FStatus.set(StatusLine::Topic::Prices, "正在检查收藏的价格 …");
        ShowProgress();
    }
    // Only the first batch is sent here; ApplyPriceCheck sends each next one after the previous
    // answer has been applied.
    SendNextPriceCheck();
}

void Tfrm_main::SendNextPriceCheck()
{
    if (FPriceChecks.empty() || FDestroyed)
        return;
    // The front batch stays queued until its answer succeeds, so a resend after a call limit sends
    // the same ids.
    FExchanges->checkPrices(FPriceChecks.front(),
                            [this](PriceCheckAnswer &answer) { ApplyPriceCheck(answer); });
}

void Tfrm_main::ApplyPriceCheck(PriceCheckAnswer &answer)
{
    const ExchangeFailure &failure = answer.failure;
    if (failure.kind == ExchangeFailure::Kind::Refused && failure.code == "7") {
        // The platform's ban is waited out, then the same call goes again.
        const int seconds = BanSeconds(failure).value_or(kDefaultBanSeconds);
        // The wait is at least one second: a reported 0 waits 1000 ms, and with no seconds
        // reported it waits 60000 ms. The queue is left untouched.
        trm_priceBan->start(std::max(1, seconds) * 1000);
        if (FPriceCheckAsked) {
            FStatus.set(StatusLine::Topic::Prices,
                        "检查价格：" + DescribeForUser(failure) + "，稍后自动继续");
            ShowProgress();
        }
        return;
    }
    if (failure.failed()) {
        // Any other failure ends the whole run: the remaining batches are dropped, not retried.
        FPriceChecks.clear();
        FStatus.set(StatusLine::Topic::Prices, FailureLine("价格检查失败", failure), true);
        ShowProgress();
        return;
    }
    FPriceChecks.pop_front();
    // A favourite removed while its call was out is not watched again.
    std::erase_if(answer.asked,
                  [this](const std::string &id) { return !FCommon->Favourites.contains(id); });
    std::unordered_map<std::string, PriceWatchEntry> entries;
    try {
        PriceHistory &history = FCommon->Favourites.history();
        history.recordCheck(std::time(nullptr), answer.asked, answer.readings);
        entries = history.entries();
    } catch (const DatabaseError &error) {
        FPriceChecks.clear();
        FStatus.set(StatusLine::Topic::Prices, error.what(), true);
        ShowProgress();
        return;
    }
    // Counts the ids left after the removals: a batch of 20 with 2 favourites removed meanwhile
    // adds 18.
    FPricesChecked += answer.asked.size();
    ShowPriceWatch(entries);
    AnnounceDrops(entries);
    if (!FPriceChecks.empty()) {
        SendNextPriceCheck();
        return;
    }
    // The run has ended; a run nobody asked for leaves no line behind.
    if (FPriceCheckAsked)
        FStatus.set(StatusLine::Topic::Prices,
                    "已检查 " + std::to_string(FPricesChecked) + " 件收藏的价格");
    else
        FStatus.clear(StatusLine::Topic::Prices);
    FPriceCheckAsked = false;
    ShowProgress();
}

void Tfrm_main::ShowPriceWatch()
{
    // Does nothing while b_fshop is hidden, before the history is read.
    if (b_fshop->isHidden())
        return;
    try {
        ShowPriceWatch(FCommon->Favourites.history().entries());
    } catch (const DatabaseError &) {
        // The rows stay as they are; the check that wrote them says what failed.
    }
}

void Tfrm_main::ShowPriceWatch(const std::unordered_map<std::string, PriceWatchEntry> &entries)
{
    if (b_fshop->isHidden())
        return;
    ItemListModel &model = FItemTree->Model();
    for (int row = 0; row < model.rowCount(); ++row) {
        const TTaoBaoData &record = model.row(row).record;
        const auto entry = entries.find(record.NumIid);
        // A row without a history entry is described from its record alone, with a null entry.
        model.setPriceWatch(
            record.NumIid,
            DescribePriceWatch(record, entry == entries.end() ? nullptr : &entry->second));
    }
}

void Tfrm_main::AnnounceDrops(const std::unordered_map<std::string, PriceWatchEntry> &entries)
{
    DropDecisions decisions;
    try {
        PriceHistory &history = FCommon->Favourites.history();
        // DecideDropNews compares the favourites' records with the entries at the DropPercent
        // threshold.
        decisions =
            DecideDropNews(FCommon->Favourites.records(), entries, FCommon->Settings.DropPercent);
        // Marked before it is sent, so a drop is never announced twice, also when the program
        // ends before the notification is shown.
        for (const PriceDropNews &news : decisions.announce)
            history.setDropAnnounced(news.id, true);
        // Ids in rearm have their announced mark cleared.
        for (const std::string &id : decisions.rearm)
            history.setDropAnnounced(id, false);
    } catch (const DatabaseError &error) {
        // A database error stops before any notice is sent, so no drop is announced unless its
        // mark was written.
        FStatus.set(StatusLine::Topic::Prices, error.what(), true);
        ShowProgress();
        return;
    }
    for (const PriceDropNews &news : decisions.announce) {
        const std::string text = DropNewsText(news);
        FNotice->send(QString::fromStdString(DropNewsTitle()), QString::fromStdString(text),
                      [this, text] {
                          // The callback given to FNotice can run after the window is torn down;
                          // it then does nothing.
                          if (FDestroyed)
                              return;
                          FStatus.set(StatusLine::Topic::Prices, "降价：" + text);
                          ShowProgress();
                      });
    }
}

}  // namespace quenbo
