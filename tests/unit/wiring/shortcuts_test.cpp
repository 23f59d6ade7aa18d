#include "backend/wiring/shortcuts.h"

#include <gtest/gtest.h>

#include <thread>

#include "fakes/backend_fixture.h"
#include "fakes/fake_system.h"

namespace brenvo {
namespace {

using namespace std::chrono_literals;
using Ev = ShortcutEvent;

TEST(ShortcutsTest, RegisterPressPairsWithin420ms) {
    struct Case {
        std::chrono::nanoseconds gap;
        bool double_tap;
    } cases[] = {{0ns, true}, {400ms, true}, {420ms, true}, {420'000'001ns, false}, {450ms, false}};
    for (const Case& c : cases) {
        TapTracker t;
        EXPECT_FALSE(register_press(t, 5s));
        EXPECT_EQ(register_press(t, 5s + c.gap), c.double_tap) << c.gap.count();
    }
    // A third quick press begins a new pair.
    TapTracker t;
    EXPECT_FALSE(register_press(t, 0ms));
    EXPECT_TRUE(register_press(t, 200ms));
    EXPECT_FALSE(register_press(t, 400ms));
    EXPECT_TRUE(register_press(t, 600ms));
}

// Feeds the poller a script of keyboard samples, 16 ms apart.
struct PollScript {
    ShortcutPollState state;
    std::chrono::nanoseconds now{1s};
    std::vector<Ev> events;

    PollScript& keys(bool alt, bool ctrl, bool other, int samples = 1) {
        for (int i = 0; i < samples; ++i) {
            for (Ev e : state.sample({alt, ctrl, other}, now)) events.push_back(e);
            now += 16ms;
        }
        return *this;
    }
    PollScript& none(int samples = 1) { return keys(false, false, false, samples); }
    PollScript& alt(int samples = 1) { return keys(true, false, false, samples); }
    PollScript& ctrl(int samples = 1) { return keys(false, true, false, samples); }
    PollScript& idle_for(std::chrono::nanoseconds d) {
        now += d;
        return none();
    }
};

TEST(ShortcutsTest, PollerSeesDoubleTapsOfCleanTaps) {
    PollScript s;
    s.alt(3).none(2).alt(3).none();
    EXPECT_EQ(s.events, (std::vector<Ev>{Ev::AltDoubleTap}));

    // Presses 450 ms apart: nothing.
    PollScript slow;
    slow.ctrl(2).none().idle_for(450ms - 48ms).ctrl(2).none();
    EXPECT_TRUE(slow.events.empty());

    // Three Ctrl taps 200 ms apart start one action.
    PollScript three;
    for (int i = 0; i < 3; ++i) three.ctrl(3).none().idle_for(200ms - 80ms);
    EXPECT_EQ(three.events, (std::vector<Ev>{Ev::CtrlDoubleTap}));

    // A key held at start counts as its first press.
    PollScript held;
    held.ctrl(5).none().ctrl().none();
    EXPECT_EQ(held.events, (std::vector<Ev>{Ev::CtrlDoubleTap}));
}

TEST(ShortcutsTest, PollerIgnoresTapsWithAnotherKeyInBetween) {
    // Ctrl+C, then Ctrl+V.
    PollScript copy_paste;
    copy_paste.ctrl()
        .keys(false, true, true, 2)
        .ctrl()
        .none()
        .ctrl()
        .keys(false, true, true, 2)
        .ctrl()
        .none();
    EXPECT_TRUE(copy_paste.events.empty());

    // A clean tap, a letter typed, a clean tap: not a pair.
    PollScript typed;
    typed.alt(2).none().keys(false, false, true).none().alt(2).none();
    EXPECT_TRUE(typed.events.empty());

    // Ctrl+Alt twice is neither key's double tap.
    PollScript both;
    both.keys(true, true, false, 2).none().keys(true, true, false, 2).none();
    EXPECT_TRUE(both.events.empty());

    // A spoilt tap is not the first of a pair, but the next clean pair counts.
    PollScript recover;
    recover.alt().keys(true, false, true).none().alt().none().alt().none();
    EXPECT_EQ(recover.events, (std::vector<Ev>{Ev::AltDoubleTap}));
}

TEST(ShortcutsTest, WindowHookTapsAndFocusLoss) {
    auto press = [](WindowTapHook& h, HookKey k, std::chrono::nanoseconds t) {
        return h.key_press(k, false, t);
    };
    {
        WindowTapHook h;
        press(h, HookKey::Ctrl, 0ms);
        EXPECT_FALSE(h.key_release(HookKey::Ctrl, false));
        press(h, HookKey::Ctrl, 300ms);
        EXPECT_EQ(h.key_release(HookKey::Ctrl, false), Ev::CtrlDoubleTap);
    }
    {
        // Left Alt then right Alt are the same key to the hook; repeats of a
        // held key are not presses.
        WindowTapHook h;
        press(h, HookKey::Alt, 0ms);
        EXPECT_FALSE(h.key_press(HookKey::Alt, true, 100ms));
        EXPECT_FALSE(h.key_release(HookKey::Alt, true));
        EXPECT_FALSE(h.key_release(HookKey::Alt, false));
        press(h, HookKey::Alt, 400ms);
        EXPECT_EQ(h.key_release(HookKey::Alt, false), Ev::AltDoubleTap);
    }
    {
        // Alt, focus lost, Alt again: no double tap.
        WindowTapHook h;
        press(h, HookKey::Alt, 0ms);
        h.key_release(HookKey::Alt, false);
        h.focus_lost();
        press(h, HookKey::Alt, 200ms);
        EXPECT_FALSE(h.key_release(HookKey::Alt, false));
    }
    {
        // Ctrl+C then Ctrl+V.
        WindowTapHook h;
        press(h, HookKey::Ctrl, 0ms);
        press(h, HookKey::Other, 50ms);
        h.key_release(HookKey::Other, false);
        EXPECT_FALSE(h.key_release(HookKey::Ctrl, false));
        press(h, HookKey::Ctrl, 150ms);
        press(h, HookKey::Other, 200ms);
        h.key_release(HookKey::Other, false);
        EXPECT_FALSE(h.key_release(HookKey::Ctrl, false));
    }
    {
        // Alt tapped twice while Ctrl is held (or a letter): no tap of either.
        for (HookKey held : {HookKey::Ctrl, HookKey::Other}) {
            WindowTapHook h;
            press(h, held, 0ms);
            press(h, HookKey::Alt, 50ms);
            EXPECT_FALSE(h.key_release(HookKey::Alt, false));
            press(h, HookKey::Alt, 150ms);
            EXPECT_FALSE(h.key_release(HookKey::Alt, false));
            EXPECT_FALSE(h.key_release(held, false));
            // Released: clean taps count again.
            press(h, HookKey::Alt, 250ms);
            h.key_release(HookKey::Alt, false);
            press(h, HookKey::Alt, 350ms);
            EXPECT_EQ(h.key_release(HookKey::Alt, false), Ev::AltDoubleTap);
        }
    }
}

TEST(ShortcutsTest, ChannelRefusesSendsOnceClosed) {
    ShortcutChannel ch;
    EXPECT_TRUE(ch.send(Ev::AltDoubleTap));
    EXPECT_TRUE(ch.send(Ev::CtrlDoubleTap));
    EXPECT_EQ(ch.take_all(), (std::vector<Ev>{Ev::AltDoubleTap, Ev::CtrlDoubleTap}));
    EXPECT_TRUE(ch.take_all().empty());
    ch.close_receiver();
    EXPECT_FALSE(ch.send(Ev::AltDoubleTap));
}

// Plays a key script, then hands what the channel received to the test and
// closes the receiving end, which ends the poller.
class ScriptedKeyboard : public KeyboardState {
public:
    ScriptedKeyboard(std::vector<KeyboardSnapshot> script, std::shared_ptr<ShortcutChannel> ch)
        : script_(std::move(script)), ch_(std::move(ch)) {}
    KeyboardSnapshot read() override {
        if (next_ < script_.size()) return script_[next_++];
        if (ch_->receiver_open()) {
            received = ch_->take_all();
            ch_->close_receiver();
        }
        return {};
    }
    std::vector<Ev> received;

private:
    std::vector<KeyboardSnapshot> script_;
    std::size_t next_ = 0;
    std::shared_ptr<ShortcutChannel> ch_;
};

TEST(ShortcutsTest, PollerThreadSendsTapsAndEndsWithTheReceiver) {
    auto ch = std::make_shared<ShortcutChannel>();
    KeyboardSnapshot alt{true, false, false}, up{};
    ScriptedKeyboard kb({alt, up, alt, up, up}, ch);
    test::FakeWorkerClock clock;
    std::thread t([&] { global_shortcut_poller(ch, kb, clock); });
    t.join();
    EXPECT_EQ(kb.received, (std::vector<Ev>{Ev::AltDoubleTap}));
    std::vector<std::chrono::nanoseconds> sleeps = clock.sleeps();
    ASSERT_FALSE(sleeps.empty());
    EXPECT_EQ(sleeps.front(), std::chrono::nanoseconds(16ms));
}

// ---- The 80 ms tick on the UI thread

class ShortcutTickTest : public ::testing::Test {
protected:
    ShortcutTickTest() {
        channel = install_global_shortcuts(
            h.backend, [this] { return in_background; }, /*start_poller=*/false);
    }

    test::ScopedFakeSystem sys;
    test::BackendHarness h;
    bool in_background = true;
    std::shared_ptr<ShortcutChannel> channel;
};

TEST_F(ShortcutTickTest, TapsActOnlyWhileTheWindowIsInTheBackground) {
    channel->send(Ev::AltDoubleTap);
    h.loop.advance(79);
    EXPECT_FALSE(h.state()->manual_release_running);
    h.loop.advance(1);
    EXPECT_TRUE(h.state()->manual_release_running);
    EXPECT_EQ(h.pending_workers(), 1u);

    // A second double Alt during the release starts nothing.
    channel->send(Ev::AltDoubleTap);
    h.loop.advance(80);
    EXPECT_EQ(h.pending_workers(), 1u);
    h.settle();
    EXPECT_FALSE(h.state()->manual_release_running);

    // Shown: the taps are dropped, not kept for later.
    in_background = false;
    channel->send(Ev::AltDoubleTap);
    h.loop.advance(80);
    in_background = true;
    h.loop.advance(80);
    EXPECT_EQ(h.pending_workers(), 0u);
    EXPECT_FALSE(h.state()->manual_release_running);
    EXPECT_EQ(h.loop.pending_timers(), 1u);
}

TEST_F(ShortcutTickTest, ChainEndsWithTheWindowAndClosesTheChannel) {
    channel->send(Ev::AltDoubleTap);
    h.close_window();
    h.loop.advance(80);
    EXPECT_EQ(h.loop.pending_timers(), 0u);
    EXPECT_FALSE(h.state()->manual_release_running);
    EXPECT_FALSE(channel->send(Ev::CtrlDoubleTap));
}

TEST_F(ShortcutTickTest, CtrlDoubleTapStartsTheOneClickClean) {
    channel->send(Ev::CtrlDoubleTap);
    h.loop.advance(80);
    EXPECT_TRUE(h.state()->quick_clean_running);
    EXPECT_FALSE(h.state()->manual_release_running);
    EXPECT_EQ(h.loop.pending_timers(), 1u);
}

}  // namespace
}  // namespace brenvo
