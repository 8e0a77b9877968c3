#pragma once

#include <exception>
#include <functional>
#include <string>

namespace qb {

// What went wrong that cannot happen: a check that failed, or an exception that is no failure of
// the qb::Error family reaching a command's end. Either is a bug in the program, not in its input.
struct BugReport {
    std::string what; // "check failed: row < rowCount()", "unexpected exception: vector::at"
    const char* file = "";
    int line = 0;
};

// Each bug is written to standard error with its file and line and handed to the handler, if one is
// installed; then the program carries on. A failed check aborts instead when the environment sets
// QB_CHECKS_FATAL (the test command does), so a test that meets one fails at once; an exception
// caught at a boundary is told to the editor there too, and a test sees it as that box or text.
using BugHandler = std::function<void(const BugReport&)>;

// Returns the handler it replaces. A report can come from any thread, and so can the handler's call.
BugHandler setBugHandler(BugHandler handler);

void reportBug(const BugReport& report);
void reportFailedCheck(const char* condition, const char* file, int line);
// For a catch (const std::exception&) at a boundary the exception must not cross.
void reportUnexpectedException(const std::exception& exception, const char* file, int line);
// For a catch (...) at such a boundary.
void reportUnknownException(const char* file, int line);
// For a boundary that tells every exception's text (a Qt slot, where nothing above would catch it):
// reports the exception first unless it is a qb::Error or std::bad_alloc, which are no bugs.
void reportUnlessFailure(const std::exception& exception, const char* file, int line);

} // namespace qb

// Checks what cannot happen and, when it does, reports it and takes `action` (return, continue,
// break), so the product goes on safely: QB_CHECK(row < rows_.size(), return {});
#define QB_CHECK(condition, action)                                                                          \
    if (condition) {                                                                                         \
    } else {                                                                                                 \
        ::qb::reportFailedCheck(#condition, __FILE__, __LINE__);                                             \
        action;                                                                                              \
    }                                                                                                        \
    do {                                                                                                     \
    } while (false)
