#include "ShutdownSignals.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int gSignalFd[2] = {-1, -1};
QPointer<QSocketNotifier> gNotifier;

void onSignal(int) {
    const char c = 1;
    // Only async-signal-safe work here.
    [[maybe_unused]] ssize_t n = ::write(gSignalFd[0], &c, 1);
}
} // namespace

bool installShutdownSignals(QWidget* window) {
    if (gSignalFd[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, gSignalFd) != 0) return false;
    delete gNotifier;
    gNotifier = new QSocketNotifier(gSignalFd[1], QSocketNotifier::Read, window);
    QObject::connect(gNotifier, &QSocketNotifier::activated, window, [window] {
        char c = 0;
        [[maybe_unused]] ssize_t n = ::read(gSignalFd[1], &c, 1);
        // The window defers its teardown while a message box's loop runs; the boxes are closed
        // so that the code that opened them returns, then the outermost loop (or main) ends.
        window->close();
        for (int i = 0; i < 16 && QApplication::activeModalWidget(); ++i)
            QApplication::activeModalWidget()->close();
        QCoreApplication::quit();
    });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    return true;
}
