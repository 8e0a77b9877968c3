#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace qb {

// SIGTERM, SIGHUP and SIGINT (a logout, a closed terminal, Ctrl+C) end the run the way File, Exit
// does: the handler only writes the signal's number into a pipe, and the event loop reads it and
// calls `ending` there, where anything may be done.
class EndSignals : public QObject {
    Q_OBJECT
public:
    explicit EndSignals(std::function<void(int signal)> ending, QObject* parent = nullptr);
    ~EndSignals() override;

private:
    void readPipe();

    std::function<void(int)> ending_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace qb
