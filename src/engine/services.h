// What a world (or one scene) offers to the components in it, one entry per type: the analytics
// backend, the remote settings, the ad network, the launch options, a scene's kit hooks. A
// component asks for what it needs by type, so its dependencies show where it asks, and a test
// hands in fakes without touching anything process-wide.
//
// An entry is either lent (`set`: its owner keeps it alive while it is installed) or made here
// (`emplace`: it lives as long as the registry, even once another entry takes its place, and the
// registry ends what it made last first). Main thread.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

class Services {
public:
    Services() = default;
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;
    ~Services() { clear(); }

    // Lends `service` as the T of this registry; null takes the T out. The type is always named
    // (`set<AnalyticsService>(&fake)`), so a fake is never filed under its own class by mistake.
    template <typename T>
    void set(std::type_identity_t<T>* service) {
        void* const entry = service;
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->key != key<T>()) continue;
            if (entry)
                it->service = entry;
            else
                entries_.erase(it);
            return;
        }
        if (entry) entries_.push_back(Entry{key<T>(), entry});
    }

    // Makes an `Impl` (T itself unless told) from `args`, kept here, and installs it as the T.
    template <typename T, typename Impl = T, typename... Args>
    Impl& emplace(Args&&... args) {
        static_assert(std::is_base_of_v<T, Impl> || std::is_same_v<T, Impl>);
        auto made = std::make_shared<Impl>(std::forward<Args>(args)...);
        Impl& out = *made;
        made_.push_back(std::move(made));
        set<T>(&out);
        return out;
    }

    // The T installed here, or null. A component that needs it says so in its own words.
    template <typename T>
    T* find() const {
        for (const Entry& e : entries_)
            if (e.key == key<T>()) return static_cast<T*>(e.service);
        return nullptr;
    }

    // The T installed here, made from nothing on first use (state a registry keeps for itself).
    template <typename T>
    T& ensure() {
        if (T* found = find<T>()) return *found;
        return emplace<T>();
    }

    // Takes out every entry, then ends what was made here, last made first.
    void clear() {
        entries_.clear();
        while (!made_.empty()) {
            std::shared_ptr<void> last = std::move(made_.back());
            made_.pop_back();
        }
    }

private:
    using Key = const void*;
    template <typename T>
    struct Tag {
        static constexpr char id = 0;
    };
    // One address a type, the same in every file: the key needs no type names.
    template <typename T>
    static Key key() {
        return &Tag<std::remove_cv_t<T>>::id;
    }

    struct Entry {
        Key key;
        void* service;
    };
    std::vector<Entry> entries_;
    std::vector<std::shared_ptr<void>> made_;
};

}  // namespace engine
