#include "shell/quit_signals.h"

#include "shell/quit_signal_list.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <iterator>

namespace {

// The write end for the handler; -1 while no watcher is installed.
volatile sig_atomic_t writeFd = -1;

// Async-signal-safe: one byte, errno left as found.
void onSignal(int signal) {
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    if (writeFd >= 0) {
        const ssize_t written = ::write(writeFd, &number, 1);
        static_cast<void>(written);
    }
    errno = saved;
}

}  // namespace

bool QuitSignals::keptIgnored(int signal) { return signal == SIGHUP || signal == SIGINT; }

const std::vector<int>& QuitSignals::handled() {
    static const std::vector<int> numbers(std::begin(kQuitSignals), std::end(kQuitSignals));
    return numbers;
}

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
    if (writeFd >= 0) return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_) != 0) return;
    ::fcntl(fds_[0], F_SETFL, ::fcntl(fds_[0], F_GETFL) | O_NONBLOCK);
    ::fcntl(fds_[1], F_SETFL, ::fcntl(fds_[1], F_GETFL) | O_NONBLOCK);
    writeFd = fds_[0];
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Once delivered the signal's own action is back: a second one ends the program at once.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    installed_ = true;
    sigset_t held;
    sigemptyset(&held);
    for (int signal : handled()) {
        sigaddset(&held, signal);
        // One the user's shell ignored (nohup, a script's background job) stays ignored.
        struct sigaction inherited {};
        if (::sigaction(signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN && keptIgnored(signal))
            continue;
        installed_ = ::sigaction(signal, &action, nullptr) == 0 && installed_;
        caught_.push_back(signal);
    }
    // The program's front holds them back while the program loads: one sent meanwhile comes now.
    pthread_sigmask(SIG_UNBLOCK, &held, nullptr);
}

QuitSignals::~QuitSignals() {
    if (fds_[0] < 0) return;
    for (int signal : caught_) std::signal(signal, SIG_DFL);
    writeFd = -1;
    delete notifier_;
    ::close(fds_[0]);
    ::close(fds_[1]);
}

void QuitSignals::watch() {
    if (fds_[1] < 0 || notifier_ != nullptr) return;
    notifier_ = new QSocketNotifier(fds_[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QuitSignals::readSignal);
}

int QuitSignals::received() {
    if (fds_[1] >= 0) readSignal();
    return received_;
}

void QuitSignals::readSignal() {
    unsigned char number = 0;
    while (::read(fds_[1], &number, 1) == 1) {
        if (received_ != 0) continue;
        received_ = number;
        emit arrived(number);
    }
}
