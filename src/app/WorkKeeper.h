#pragma once

namespace qb {

// What the window's File menu asks of the run that keeps its work safe: the tables saved now, and
// work an earlier run set aside brought back.
class WorkKeeper {
public:
    virtual ~WorkKeeper() = default;
    virtual void saveNow() = 0;
    virtual void recoverSetAside() = 0;
};

} // namespace qb
