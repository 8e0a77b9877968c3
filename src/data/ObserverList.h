#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace qb {

// A registration that undoes itself: while it lives, what it registered stays registered; destroying
// it, resetting it or moving another into it undoes the registration. Move-only. Undoing is safe after
// the list it registered in is gone.
class [[nodiscard]] Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> undo)
        : undo_(std::move(undo))
    {
    }
    ~Subscription() { reset(); }
    Subscription(Subscription&& other) noexcept
        : undo_(std::exchange(other.undo_, {}))
    {
    }
    Subscription& operator=(Subscription&& other) noexcept
    {
        if (this != &other) {
            reset();
            undo_ = std::exchange(other.undo_, {});
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

    void reset()
    {
        if (auto undo = std::exchange(undo_, {}))
            undo();
    }
    bool active() const { return static_cast<bool>(undo_); }

private:
    std::function<void()> undo_;
};

// The observers of one subject, each told once per notification in the order they were added. The list
// is copied before telling, so an observer may add or remove observers while it is told.
template <typename Observer> class ObserverList {
public:
    void add(Observer* observer)
    {
        if (std::find(observers_->begin(), observers_->end(), observer) == observers_->end())
            observers_->push_back(observer);
    }
    void remove(Observer* observer) { removeFrom(*observers_, observer); }
    // Adds the observer for as long as the subscription lives.
    Subscription subscribe(Observer* observer)
    {
        add(observer);
        return Subscription([list = std::weak_ptr<std::vector<Observer*>>(observers_), observer] {
            if (const auto observers = list.lock())
                removeFrom(*observers, observer);
        });
    }
    bool empty() const { return observers_->empty(); }

    template <typename Tell> void notify(Tell tell) const
    {
        const auto observers = *observers_;
        for (Observer* observer : observers)
            tell(*observer);
    }

private:
    static void removeFrom(std::vector<Observer*>& observers, Observer* observer)
    {
        observers.erase(std::remove(observers.begin(), observers.end(), observer), observers.end());
    }

    // Shared with the subscriptions, which may outlive the list.
    std::shared_ptr<std::vector<Observer*>> observers_ = std::make_shared<std::vector<Observer*>>();
};

// Listeners that are functions, each registered through a subscription that takes it out again. Told
// in the order they subscribed; one subscribing or leaving while they are told takes effect next time.
template <typename... Args> class HandlerList {
public:
    using Handler = std::function<void(Args...)>;

    Subscription subscribe(Handler handler)
    {
        const std::uint64_t id = ++state_->lastId;
        state_->handlers.emplace_back(id, std::move(handler));
        return Subscription([state = std::weak_ptr<State>(state_), id] {
            if (const auto held = state.lock())
                std::erase_if(held->handlers, [id](const auto& entry) { return entry.first == id; });
        });
    }
    bool empty() const { return state_->handlers.empty(); }

    void notify(Args... args) const
    {
        const auto handlers = state_->handlers;
        for (const auto& [id, handler] : handlers)
            handler(args...);
    }

private:
    struct State {
        std::uint64_t lastId = 0;
        std::vector<std::pair<std::uint64_t, Handler>> handlers;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// A back-pointer to a part that may go before its holder: bound through a subscription, it is cleared
// when the subscription ends, so it never points at a part that is gone.
template <typename Part> class BoundPointer {
public:
    Part* get() const { return *cell_; }
    explicit operator bool() const { return *cell_ != nullptr; }
    Part* operator->() const { return *cell_; }
    // Setting by hand, for a holder whose part is told to go by whoever set it.
    void set(Part* part) { *cell_ = part; }
    Subscription bind(Part& part)
    {
        *cell_ = &part;
        return Subscription([cell = std::weak_ptr<Part*>(cell_), bound = &part] {
            if (const auto held = cell.lock(); held && *held == bound)
                *held = nullptr;
        });
    }

private:
    std::shared_ptr<Part*> cell_ = std::make_shared<Part*>(nullptr);
};

} // namespace qb
