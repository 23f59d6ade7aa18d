#pragma once
// A value kept on the heap and copied with its owner. A record held this way
// needs only its declaration where the owner is declared, so that a field
// added to it compiles the files that read it and not every holder.
#include <memory>
#include <utility>

namespace brenvo {

template <class T>
class Boxed {
public:
    Boxed() : value_(std::make_unique<T>()) {}
    Boxed(const Boxed& o) : value_(std::make_unique<T>(*o.value_)) {}
    // A moved-from box still holds a value (the moved-from one).
    Boxed(Boxed&& o) : value_(std::make_unique<T>(std::move(*o.value_))) {}
    Boxed& operator=(const Boxed& o) {
        *value_ = *o.value_;
        return *this;
    }
    Boxed& operator=(Boxed&& o) noexcept {
        *value_ = std::move(*o.value_);
        return *this;
    }
    ~Boxed() = default;

    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return value_.get(); }
    const T* operator->() const { return value_.get(); }

private:
    std::unique_ptr<T> value_;
};

}  // namespace brenvo
