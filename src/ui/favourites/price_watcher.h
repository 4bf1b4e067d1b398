#pragma once

#include "core/price_history.h"
#include "session/price_watch.h"
#include "session/status_line.h"

#include <QObject>

#include <cstddef>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

class QTimer;
class QWidget;

namespace quenbo {

class DesktopNotice;
class GatewayExchanges;
class TCommon;
struct PriceCheckAnswer;

// The favourites' price watch, beside the favourites store: asks the platform for the prices of
// the favourites of today's form on the exchanges' price lane, one call at a time, once the
// first list has come back, every few hours while the program runs and when the user asks;
// waits out the platform's call limit and goes on; stores each answer as the day's price point,
// and announces a drop past the threshold once through the desktop's notification service (or
// the status line without one). What it knows of each favourite is read through views(), which
// the item list's model shows in the favourites listing; changed() says it learnt something
// new. The status line's price topic says how a check the user asked for went, and any
// failure. GUI thread only.
class PriceWatcher : public QObject {
    Q_OBJECT

public:
    // common, exchanges and status must outlive the watcher.
    PriceWatcher(TCommon &common, GatewayExchanges &exchanges, StatusLine &status,
                 QObject *parent = nullptr);
    ~PriceWatcher() override;

    // Starts the schedule and checks the favourites due; later calls do nothing.
    void start();
    // Checks the favourites due (all of today's form when all), unless a check is running;
    // asked tells that the user asked for it, so the status line says how it went. Only
    // today's item method tells prices.
    void check(bool all, bool asked);
    // Whether a check is running (a call out, or a call limit waited out).
    bool checking() const { return !m_calls.empty(); }
    // "降价提醒…": asks for the share by which a price must fall to be announced, in a dialog
    // over parent, and keeps it.
    void askDropPercent(QWidget *parent);
    // What the watch says of each stored favourite, by id; empty when the store cannot be read.
    std::unordered_map<std::string, PriceWatchView> views() const;

signals:
    // The history changed: what views() says is new.
    void changed();
    // The status line's price topic changed.
    void statusChanged();

private:
    void sendNextCall();
    // Stores a call's answer, shows it and announces the drops; a call limit waits as long as
    // the platform says and asks again; another failure ends the check and is said.
    void apply(PriceCheckAnswer &answer);
    // Announces the drops the entries show and marks them announced.
    void announceDrops(const std::unordered_map<std::string, PriceWatchEntry> &entries);
    void say(std::string text, bool alarm = false);

    TCommon &m_common;
    GatewayExchanges &m_exchanges;
    StatusLine &m_status;
    // The favourites not yet asked about in the running check, the next call (out, or waiting
    // out a call limit) first: a check runs exactly while it is not empty.
    std::deque<std::vector<std::string>> m_calls;
    bool m_asked = false;
    std::size_t m_checked = 0;
    bool m_started = false;
    // Looks for favourites whose last check is stale while the program runs; the second waits
    // out the platform's call limit.
    QTimer *m_schedule;
    QTimer *m_ban;
    DesktopNotice *m_notice;
};

}  // namespace quenbo
