#pragma once
// A container in AppState that a worker may be handed without a copy: the
// state holds it behind a shared pointer, a worker takes share() (one
// reference count) and sees it as it was when taken, while the UI thread goes
// on changing the state's own. A change made while a worker still holds the
// container copies it first; one made while nothing else holds it changes it
// in place. Reads look like the container's own.
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <utility>

namespace brenvo {

template <class C>
class Shared {
public:
    using value_type = typename C::value_type;
    using const_iterator = typename C::const_iterator;
    using iterator = const_iterator;
    using size_type = typename C::size_type;

    Shared() = default;
    Shared(C c) : p_(std::make_shared<C>(std::move(c))) {}  // NOLINT: implicit on purpose
    Shared(std::initializer_list<value_type> items) : p_(std::make_shared<C>(items)) {}
    Shared& operator=(C c) {
        p_ = std::make_shared<C>(std::move(c));
        return *this;
    }
    Shared& operator=(std::initializer_list<value_type> items) {
        p_ = std::make_shared<C>(items);
        return *this;
    }

    const C& get() const { return p_ ? *p_ : none(); }
    // The container as it is now, for as long as the holder keeps it.
    std::shared_ptr<const C> share() const {
        if (!p_) p_ = std::make_shared<C>();
        return p_;
    }
    // Whether `taken` (from share()) is still what the state holds, unchanged.
    bool is(const std::shared_ptr<const C>& taken) const { return taken && taken == p_; }
    // Takes over a container a worker made.
    void adopt(std::shared_ptr<C> c) { p_ = c ? std::move(c) : nullptr; }

    // Changes the state's own: copied first while anyone else holds it.
    template <class F>
    decltype(auto) edit(F&& f) {
        if (!p_)
            p_ = std::make_shared<C>();
        else if (p_.use_count() > 1)
            p_ = std::make_shared<C>(*p_);
        return std::forward<F>(f)(*p_);
    }
    void clear() { p_.reset(); }
    void push_back(value_type v) {
        edit([&](C& c) { c.push_back(std::move(v)); });
    }
    void assign(size_type n, const value_type& v) {
        edit([&](C& c) { c.assign(n, v); });
    }

    const_iterator begin() const { return get().begin(); }
    const_iterator end() const { return get().end(); }
    size_type size() const { return get().size(); }
    bool empty() const { return get().empty(); }
    const value_type& operator[](std::size_t i) const { return get()[i]; }
    const value_type& front() const { return get().front(); }
    const value_type& back() const { return get().back(); }
    template <class K>
    size_type count(const K& key) const {
        return get().count(key);
    }

    friend bool operator==(const Shared& a, const Shared& b) { return a.get() == b.get(); }

private:
    static const C& none() {
        static const C nothing;
        return nothing;
    }
    mutable std::shared_ptr<C> p_;
};

}  // namespace brenvo
