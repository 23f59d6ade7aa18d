#include "core/boxed.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace brenvo {
namespace {

struct Held {
    std::string text;
    bool operator==(const Held&) const = default;
};

// AppState is copied whole (a state for a test, the start-up state); a copy
// that shared or dropped its records would let one state's change show in
// another, or lose the last uninstall.
TEST(OptionalBoxTest, CopiesAreDeepAndKeepEmptiness) {
    OptionalBox<Held> full;
    full = Held{"a"};
    OptionalBox<Held> copy = full;
    ASSERT_TRUE(copy.has_value());
    copy->text = "b";
    EXPECT_EQ(full->text, "a");

    OptionalBox<Held> assigned;
    assigned = full;
    assigned->text = "c";
    EXPECT_EQ(full->text, "a");
    EXPECT_EQ(assigned->text, "c");

    OptionalBox<Held> empty;
    OptionalBox<Held> empty_copy = empty;
    EXPECT_FALSE(empty_copy);
    assigned = empty;
    EXPECT_FALSE(assigned.has_value());

    OptionalBox<Held> moved = std::move(full);
    EXPECT_EQ(moved->text, "a");
    moved.reset();
    EXPECT_FALSE(moved);
}

TEST(OptionalBoxTest, ComparesLikeAnOptional) {
    OptionalBox<Held> empty, a, a2, b;
    a = Held{"a"};
    a2 = Held{"a"};
    b = Held{"b"};
    struct Case {
        const OptionalBox<Held>* x;
        const OptionalBox<Held>* y;
        bool equal;
    };
    for (const Case& c : {Case{&empty, &empty, true}, Case{&empty, &a, false}, Case{&a, &empty, false},
                          Case{&a, &a2, true}, Case{&a, &b, false}}) {
        EXPECT_EQ(*c.x == *c.y, c.equal);
    }
    EXPECT_TRUE(a == Held{"a"});
    EXPECT_FALSE(a == Held{"b"});
    EXPECT_FALSE(empty == Held{});
}

TEST(BoxedTest, CopiesAreDeepAndValuesAssignThrough) {
    Boxed<Held> one;
    one = Held{"x"};
    Boxed<Held> two = one;
    two->text = "y";
    EXPECT_EQ(one->text, "x");
    EXPECT_TRUE(one == Held{"x"});
    EXPECT_FALSE(one == two);
    two = one;
    EXPECT_TRUE(one == two);
}

}  // namespace
}  // namespace brenvo
