#include "core/selection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/shared_value.h"

namespace brenvo {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The keys "a", "b", "c", ... of a list of `n` rows, shared as a list is.
SelectableKeys letters(std::size_t n) {
    auto list = std::make_shared<const std::vector<std::string>>([n] {
        std::vector<std::string> v;
        for (std::size_t i = 0; i < n; ++i) v.push_back(std::string(1, static_cast<char>('a' + i)));
        return v;
    }());
    const auto* rows = list.get();
    return SelectableKeys{list, n, [rows](const std::function<void(const std::string&)>& each) {
                              for (const auto& k : *rows) each(k);
                          }};
}

TEST(KeySelectionTest, TickingEveryRowThenSomeAgainCountsAndListsWhatIsTicked) {
    KeySelection s;
    s.insert("b");
    s.select_all(letters(4));
    EXPECT_EQ(s.size(), 4u);
    EXPECT_EQ(s.count("b"), 1u);
    s.erase("c");
    s.erase("c");   // twice: still one row unticked
    s.insert("a");  // ticked already
    EXPECT_EQ(s.size(), 3u);
    EXPECT_EQ(s.count("c"), 0u);
    EXPECT_THAT(s, ElementsAre("a", "b", "d"));
    s.insert("c");
    EXPECT_EQ(s.size(), 4u);
    EXPECT_THAT(s, ElementsAre("a", "b", "c", "d"));
    s.clear();
    EXPECT_THAT(s, IsEmpty());
    EXPECT_EQ(s.count("a"), 0u);

    s = {"x", "y"};
    s.erase("x");
    s.erase("z");  // not ticked
    EXPECT_THAT(s, ElementsAre("y"));
    EXPECT_FALSE(s.all_mode());
}

TEST(KeySelectionTest, ACopyKeepsWhatWasTickedWhenItWasTaken) {
    for (const bool every : {false, true}) {
        KeySelection s;
        if (every)
            s.select_all(letters(3));
        else
            s = {"a", "b", "c"};
        const KeySelection taken = s;
        EXPECT_EQ(taken.version(), s.version());
        s.erase("b");
        s.erase("a");
        EXPECT_NE(taken.version(), s.version()) << every;
        EXPECT_THAT(taken, ElementsAre("a", "b", "c")) << every;
        EXPECT_THAT(s, ElementsAre("c")) << every;
    }
}

TEST(KeySelectionTest, WithoutRowsThatLeftTheList) {
    KeySelection some = {"a", "b", "d"};
    EXPECT_THAT(some.without({"b", "c"}, letters(2)), ElementsAre("a", "d"));

    // Every row ticked but "c": the rest of the list, now "a" and "b", is ticked.
    KeySelection every;
    every.select_all(letters(4));
    every.erase("c");
    const KeySelection after = every.without({"c", "d"}, letters(2));
    EXPECT_TRUE(after.all_mode());
    EXPECT_EQ(after.size(), 2u);
    EXPECT_THAT(after, ElementsAre("a", "b"));
    EXPECT_THAT(every.retain([](const std::string& k) { return k != "d"; }, letters(3)),
                ElementsAre("a", "b"));
}

TEST(SharedTest, ChangesCopyOnlyWhatSomeoneStillHolds) {
    Shared<std::vector<int>> list = {1, 2, 3};
    const auto taken = list.share();
    list.edit([](std::vector<int>& v) { v.push_back(4); });
    EXPECT_THAT(*taken, ElementsAre(1, 2, 3));
    EXPECT_THAT(list, ElementsAre(1, 2, 3, 4));
    EXPECT_FALSE(list.is(taken));

    const auto now = list.share();
    const int* before = now->data();
    EXPECT_TRUE(list.is(now));
    list.edit([](std::vector<int>& v) { v[0] = 9; });  // still held: copied
    EXPECT_EQ(now->front(), 1);
    const auto* own = list.get().data();
    list.edit([](std::vector<int>& v) { v[1] = 8; });  // held by nobody else: in place
    EXPECT_EQ(list.get().data(), own);
    EXPECT_NE(own, before);
    EXPECT_THAT(list, ElementsAre(9, 8, 3, 4));
}

}  // namespace
}  // namespace brenvo
