#pragma once

#include <functional>
#include <utility>

namespace qb {

// Runs a clean-up when the scope that holds it ends, by return or by exception, unless dismissed.
// The clean-up must not throw: it may run while an exception is already on its way.
class [[nodiscard]] ScopeGuard {
public:
    explicit ScopeGuard(std::function<void()> cleanUp)
        : cleanUp_(std::move(cleanUp))
    {
    }
    ~ScopeGuard()
    {
        if (cleanUp_)
            cleanUp_();
    }
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;

    void dismiss() { cleanUp_ = nullptr; }

private:
    std::function<void()> cleanUp_;
};

// Sets `slot` to `value` for the guard's scope and puts the old value back when it ends.
template <typename T> [[nodiscard]] ScopeGuard temporarily(T& slot, T value)
{
    T saved = std::exchange(slot, std::move(value));
    return ScopeGuard([&slot, saved = std::move(saved)]() mutable { slot = std::move(saved); });
}

} // namespace qb
