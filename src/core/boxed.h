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

    Boxed& operator=(const T& v) {
        *value_ = v;
        return *this;
    }
    Boxed& operator=(T&& v) {
        *value_ = std::move(v);
        return *this;
    }
    friend bool operator==(const Boxed& a, const Boxed& b) { return *a == *b; }
    friend bool operator==(const Boxed& a, const T& b) { return *a == b; }

private:
    std::unique_ptr<T> value_;
};

// An optional value kept on the heap, for the same reason: the holder needs
// only the declaration of T. Empty until a value is assigned.
template <class T>
class OptionalBox {
public:
    OptionalBox() = default;
    OptionalBox(const OptionalBox& o) : value_(o.value_ ? std::make_unique<T>(*o.value_) : nullptr) {}
    OptionalBox(OptionalBox&& o) noexcept = default;
    OptionalBox& operator=(const OptionalBox& o) {
        if (this != &o) value_ = o.value_ ? std::make_unique<T>(*o.value_) : nullptr;
        return *this;
    }
    OptionalBox& operator=(OptionalBox&& o) noexcept = default;
    OptionalBox& operator=(const T& v) {
        value_ = std::make_unique<T>(v);
        return *this;
    }
    OptionalBox& operator=(T&& v) {
        value_ = std::make_unique<T>(std::move(v));
        return *this;
    }
    ~OptionalBox() = default;

    bool has_value() const { return value_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    void reset() { value_.reset(); }

    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return value_.get(); }
    const T* operator->() const { return value_.get(); }

    friend bool operator==(const OptionalBox& a, const OptionalBox& b) {
        return a.has_value() == b.has_value() && (!a.has_value() || *a == *b);
    }
    friend bool operator==(const OptionalBox& a, const T& b) { return a.has_value() && *a == b; }

private:
    std::unique_ptr<T> value_;
};

}  // namespace brenvo
