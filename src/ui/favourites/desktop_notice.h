#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace quenbo {

// Desktop notifications through the freedesktop notification service on the session bus
// (org.freedesktop.Notifications). The call never waits: its answer comes back through the
// event loop, and when there is no session bus or no service, or the service refuses, the
// fallback runs instead. GUI thread only.
class DesktopNotice : public QObject {
public:
    // How long the service is waited for before the fallback runs.
    static constexpr int kReplyTimeoutMs = 5000;

    explicit DesktopNotice(QObject *parent = nullptr);

    // Shows summary and body as the program's notification; fallback runs when it cannot be
    // shown.
    void send(const QString &summary, const QString &body, std::function<void()> fallback);
};

}  // namespace quenbo
