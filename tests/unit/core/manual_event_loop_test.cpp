#include "core/manual_event_loop.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace brenvo {
namespace {

using namespace std::chrono_literals;

TEST(ManualEventLoop, TimersRunInDeadlineThenStartOrder) {
    ManualEventLoop loop;
    std::vector<std::string> seen;
    loop.start_timer(20ms, [&] { seen.push_back("b@" + std::to_string(loop.now_ms())); });
    loop.start_timer(10ms, [&] { seen.push_back("a@" + std::to_string(loop.now_ms())); });
    loop.start_timer(20ms, [&] { seen.push_back("c@" + std::to_string(loop.now_ms())); });
    loop.advance(19);
    EXPECT_EQ(seen, (std::vector<std::string>{"a@10"}));
    loop.advance(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"a@10", "b@20", "c@20"}));
    EXPECT_EQ(loop.now_ms(), 20);
}

TEST(ManualEventLoop, RearmingTimerAndCancel) {
    ManualEventLoop loop;
    int ticks = 0;
    std::function<void()> tick = [&] {
        ++ticks;
        loop.start_timer(80ms, tick);
    };
    loop.start_timer(80ms, tick);
    loop.advance(800);
    EXPECT_EQ(ticks, 10);
    TimerId id = loop.start_timer(5ms, [&] { ticks = -100; });
    loop.cancel_timer(id);
    loop.cancel_timer(id);  // twice is harmless
    loop.advance(5);
    EXPECT_GE(ticks, 10);
}

TEST(ManualEventLoop, PostsFromThreadsRunInOrderOnTheDrivingThread) {
    ManualEventLoop loop;
    std::vector<int> seen;
    auto driver = std::this_thread::get_id();
    bool all_on_driver = true;
    std::thread t([&] {
        for (int i = 0; i < 100; ++i)
            loop.post([&, i] {
                seen.push_back(i);
                all_on_driver = all_on_driver && std::this_thread::get_id() == driver;
            });
    });
    t.join();
    EXPECT_EQ(loop.run_until_idle(), 100u);
    ASSERT_EQ(seen.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[i], i);
    EXPECT_TRUE(all_on_driver);
}

TEST(ManualEventLoop, PostAfterQuitIsDropped) {
    ManualEventLoop loop;
    bool ran = false;
    loop.post([&] { ran = true; });
    loop.quit();
    loop.post([&] { ran = true; });
    loop.run_until_idle();
    loop.advance(1000);
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace brenvo
