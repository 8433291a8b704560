// A process-wide list of callbacks without arguments: subscribe, unsubscribe, raise. Callbacks
// run at once, in subscription order; one that subscribes or unsubscribes during a raise takes
// effect from the next raise.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace game {

class CompletionSignal {
public:
    using Token = std::uint64_t;

    Token subscribe(std::function<void()> fn) {
        callbacks_.push_back({++next_, std::move(fn)});
        return next_;
    }
    void unsubscribe(Token token) {
        std::erase_if(callbacks_, [token](const Entry& e) { return e.token == token; });
    }
    bool has_callbacks() const { return !callbacks_.empty(); }
    std::size_t size() const { return callbacks_.size(); }
    void raise() {
        auto snapshot = callbacks_;
        for (auto& e : snapshot)
            e.fn();
    }
    void clear() { callbacks_.clear(); }

private:
    struct Entry {
        Token token;
        std::function<void()> fn;
    };
    std::vector<Entry> callbacks_;
    Token next_ = 0;
};

}  // namespace game
