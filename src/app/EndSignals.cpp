/*
 * Turns ending signals into an ordinary call on the event loop through a non-blocking pipe. The
 * constructor opens the pipe before it installs the handler, the handler writes, and readPipe()
 * passes on what arrived. The destructor restores the default actions but leaves the pipe open, so
 * a later object uses it again.
 */
#include "app/EndSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace qb {

namespace {

int pipeEnds[2] = { -1, -1 };
constexpr int endingSignals[] = { SIGTERM, SIGHUP, SIGINT };

// Only async-signal-safe calls: one write of one byte, errno kept.
extern "C" void signalled(int number)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
    errno = saved;
}

} // namespace

EndSignals::EndSignals(std::function<void(int)> ending, QObject* parent)
    : QObject(parent)
    , ending_(std::move(ending))
{
    if (pipeEnds[0] < 0 && ::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &EndSignals::readPipe);
    struct sigaction action { };
    action.sa_handler = signalled;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : endingSignals)
        ::sigaction(number, &action, nullptr);
}

EndSignals::~EndSignals()
{
    struct sigaction action { };
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int number : endingSignals)
        ::sigaction(number, &action, nullptr);
}

void EndSignals::readPipe()
{
    unsigned char bytes[16];
    int last = 0;
    // Several signals may be waiting, so the pipe is emptied and only the last number counts:
    // SIGINT then SIGTERM gives one call with SIGTERM.
    for (ssize_t count; (count = ::read(pipeEnds[0], bytes, sizeof bytes)) > 0;)
        last = bytes[count - 1];
    if (last != 0 && ending_)
        ending_(last);
}

} // namespace qb
