// One action run when a scope ends, however it ends: for a state that a function sets and must
// set back (a flag, a count), where no owner of a handle fits.
#pragma once

#include <type_traits>
#include <utility>

namespace pellwick
{

template <class Action> class [[nodiscard]] ScopeExit
{
    // It runs in a destructor, maybe while an exception is on its way: it must not throw.
    static_assert(std::is_nothrow_invocable_v<Action&>, "a scope-exit action must be noexcept");

  public:
    explicit ScopeExit(Action action) noexcept(std::is_nothrow_move_constructible_v<Action>)
        : action_(std::move(action))
    {
    }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    ~ScopeExit()
    {
        action_();
    }

  private:
    Action action_;
};

// Runs `action` when the returned object goes out of scope:
//     const auto endModal = scopeExit([this]() noexcept { modal_ = false; });
template <class Action>
[[nodiscard]] ScopeExit<Action> scopeExit(Action action) noexcept(
    std::is_nothrow_move_constructible_v<Action>)
{
    return ScopeExit<Action>(std::move(action));
}

} // namespace pellwick
