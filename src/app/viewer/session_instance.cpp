#include "session_instance.h"

#include "main_window.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace zr::app {

namespace {
// A viewer that does not answer in this time is taken as gone: this one then works alone.
constexpr int kHandOverTimeoutMs = 10000;
} // namespace

SessionInstance::SessionInstance(QObject* parent) : QObject(parent) {}

SessionInstance::~SessionInstance() {
    if (m_registered) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterService(QString::fromLatin1(kService));
        bus.unregisterObject(QString::fromLatin1(kPath));
    }
}

bool SessionInstance::claim() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.registerObject(QString::fromLatin1(kPath), this,
                                                  QDBusConnection::ExportScriptableSlots)) {
        return false;
    }
    if (!bus.registerService(QString::fromLatin1(kService))) {
        bus.unregisterObject(QString::fromLatin1(kPath));
        return false;
    }
    m_registered = true;
    return true;
}

bool SessionInstance::handOver(const QStringList& files, int startPage) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return false;
    }
    QStringList absolute;
    for (const QString& file : files) {
        absolute << QFileInfo(file).absoluteFilePath();
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                       QString::fromLatin1(kService), QStringLiteral("Open"));
    call << absolute << startPage;
    const QDBusMessage answer = bus.call(call, QDBus::Block, kHandOverTimeoutMs);
    return answer.type() == QDBusMessage::ReplyMessage;
}

void SessionInstance::Open(const QStringList& files, int page) {
    if (!m_window) {
        return;
    }
    // Answered at once; the reports open once control is back in the event loop, so that a
    // message about one of them never keeps the other viewer waiting for its answer.
    TfrmMenu* window = m_window;
    QTimer::singleShot(0, window, [window, files, page] {
        if (files.isEmpty()) {
            if (!window->isVisible()) {
                window->showMaximized();
            }
            window->raise();
            window->activateWindow();
            return;
        }
        window->setStartPage(std::max(page, 0));
        window->openReports(files);
    });
}

} // namespace zr::app
