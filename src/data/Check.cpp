/*
 * Words a failed check or a caught exception as a report, then sends it through reportBug to
 * standard error and to one process-wide handler. The handler slot is read and swapped under a
 * single mutex.
 */
#include "data/Check.h"

#include "data/Error.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <utility>

namespace qb {

namespace {

std::mutex& handlerLock()
{
    // Built at the first call, so a report during static initialisation already finds the lock.
    static std::mutex lock;
    return lock;
}

BugHandler& installed()
{
    static BugHandler handler;
    return handler;
}

} // namespace

BugHandler setBugHandler(BugHandler handler)
{
    const std::lock_guard<std::mutex> hold(handlerLock());
    return std::exchange(installed(), std::move(handler));
}

void reportBug(const BugReport& report)
{
    std::fprintf(stderr, "quillbox: %s at %s:%d\n", report.what.c_str(), report.file, report.line);
    std::fflush(stderr);
    // The handler is copied under the lock and called after its release: one that reports again or
    // installs another handler would otherwise block on this mutex.
    BugHandler handler;
    {
        const std::lock_guard<std::mutex> hold(handlerLock());
        handler = installed();
    }
    if (handler)
        handler(report);
}

void reportFailedCheck(const char* condition, const char* file, int line)
{
    reportBug({ std::string("check failed: ") + condition, file, line });
    const char* fatal = std::getenv("QB_CHECKS_FATAL");
    // Unset, empty or starting with 0 means carry on; "1" aborts.
    if (fatal != nullptr && *fatal != '\0' && *fatal != '0')
        std::abort();
}

void reportUnexpectedException(const std::exception& exception, const char* file, int line)
{
    reportBug({ std::string("unexpected exception: ") + exception.what(), file, line });
}

void reportUnlessFailure(const std::exception& exception, const char* file, int line)
{
    if (dynamic_cast<const Error*>(&exception) == nullptr
        && dynamic_cast<const std::bad_alloc*>(&exception) == nullptr)
        reportUnexpectedException(exception, file, line);
}

void reportUnknownException(const char* file, int line)
{
    reportBug({ "unexpected exception of an unknown type", file, line });
}

} // namespace qb
