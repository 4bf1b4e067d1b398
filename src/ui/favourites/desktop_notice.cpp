/*
 * Sends one notification per call over the session bus without blocking. The caller's fallback
 * runs in one of two cases: at once when no session bus is connected, or later when the
 * asynchronous reply is an error, a timeout included.
 */
#include "ui/favourites/desktop_notice.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QStringList>
#include <QVariantMap>

namespace quenbo {

DesktopNotice::DesktopNotice(QObject *parent)
    : QObject(parent)
{
}

void DesktopNotice::send(const QString &summary, const QString &body,
                         std::function<void()> fallback)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a bus the fallback runs synchronously, before send returns.
    if (!bus.isConnected()) {
        fallback();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    const QVariantMap hints = {
        {QStringLiteral("desktop-entry"), QStringLiteral("org.quenbo.Quenbo")},
        {QStringLiteral("category"), QStringLiteral("x-quenbo.price")}};
    // Application, replaced id (none), icon, summary, body, actions, hints, expiry (the
    // server's default).
    call << QStringLiteral("Quenbo") << 0u << QStringLiteral("org.quenbo.Quenbo") << summary << body
         << QStringList() << hints << -1;
    // The watcher is a child of this notice, so it is destroyed with the notice if no reply has
    // come. The timeout turns a silent service into an error reply after kReplyTimeoutMs.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kReplyTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [fallback = std::move(fallback)](QDBusPendingCallWatcher *finished) {
                if (finished->isError())
                    fallback();
                finished->deleteLater();
            });
}

}  // namespace quenbo
