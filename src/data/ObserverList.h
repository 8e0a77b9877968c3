#pragma once

#include <algorithm>
#include <vector>

namespace qb {

// The observers of one subject, each told once per notification in the order they were added. The list
// is copied before telling, so an observer may add or remove observers while it is told.
template <typename Observer> class ObserverList {
public:
    void add(Observer* observer)
    {
        if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
            observers_.push_back(observer);
    }
    void remove(Observer* observer)
    {
        observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
    }
    bool empty() const { return observers_.empty(); }

    template <typename Tell> void notify(Tell tell) const
    {
        const auto observers = observers_;
        for (Observer* observer : observers)
            tell(*observer);
    }

private:
    std::vector<Observer*> observers_;
};

} // namespace qb
