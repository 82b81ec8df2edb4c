/*
 * Pins how the window effect builds and hands over its composition record, using a backend that
 * logs what it receives instead of calling the system. Each operation on the effect reaches the
 * backend's apply, which appends one entry to a log owned by the fixture, and the tests read that
 * log back. One policy lives inside the effect and is reused by its operations, so values left by
 * one call show up in the next and the order of calls within a test matters.
 */
#include "window/window_effect.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

struct Sent {
    NativeWindow window;
    WINDOWCOMPOSITIONATTRIBDATA data;
    ACCENT_POLICY policy;  // what the record pointed at during the call
};

class RecordingBackend : public CompositionBackend {
public:
    explicit RecordingBackend(std::vector<Sent>* log) : log_(log) {}
    void apply(NativeWindow window, const WINDOWCOMPOSITIONATTRIBDATA& data) override {
        // Copies the policy as well as the record: the record's pointer leads to the one policy
        // the effect keeps rewriting, so through it an older entry would show the newest values.
        log_->push_back({window, data, *data.Data});
    }

private:
    std::vector<Sent>* log_;
};

class WindowEffectTest : public ::testing::Test {
protected:
    std::vector<Sent> sent;
    // Declared after the log because the backend holds a pointer to it: members are built in order
    // and destroyed in reverse, so the log outlives the effect.
    WindowEffect effect{std::make_unique<RecordingBackend>(&sent)};
    const NativeWindow hwnd = 0x1234;

    // Needs at least one call in the log; back() on an empty vector is undefined.
    ACCENT_POLICY last() const { return sent.back().policy; }
};

// The four bytes swap ends: FF000080 is red FF, green 00, blue 00, alpha 80 and becomes
// 0x800000FF. Likewise 01010100 becomes 0x00010101, which is 65793.
TEST(GradientColor, RearrangesRrggbbaaIntoAabbggrr) {
    struct Case {
        const char* text;
        std::uint32_t want;
    };
    const Case cases[] = {
        {"01010100", 65793},  // the tile's default tint
        {"00000000", 0},     {"FF000080", 0x800000FF}, {"12345678", 0x78563412}, {"abcdefAB", 0xABEFCDAB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(gradient_color(c.text), c.want);
    }
}

TEST(GradientColor, RejectsTextThatIsNotEightHexDigits) {
    // 0x010101 has the right length of eight, so it is the x that must be refused; 010101000 holds
    // only valid digits but is one too long.
    for (const char* bad : {"0101010G", "zz", "", "0x010101", "010101000"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(gradient_color(bad), std::invalid_argument);
    }
}

TEST_F(WindowEffectTest, AcrylicSendsTheTileValues) {
    struct Case {
        const char* what;
        int flag;
        const char* colour;
        std::uint32_t want_colour;
    };
    const Case cases[] = {
        {"flag 0, default colour", 0, "01010100", 65793},
        {"flag 1 clears any colour", 1, "FF000080", 0},
        {"flag 2 keeps the colour", 2, "FF000080", 0x800000FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        effect.setAcrylicEffect(hwnd, c.flag, c.colour);
        const ACCENT_POLICY p = last();
        EXPECT_EQ(p.AccentState, 4u);
        EXPECT_EQ(p.AccentFlags, 480u);
        EXPECT_EQ(p.GradientColor, c.want_colour);
        EXPECT_EQ(p.AnimationId, 0u);
    }
}

TEST_F(WindowEffectTest, EveryCallHandsOverTheSameRecordAndPolicy) {
    effect.setAeroEffect(hwnd);
    effect.setAcrylicEffect(hwnd, 0);
    effect.removeBackgroundEffect(hwnd);
    ASSERT_EQ(sent.size(), 3u);
    for (const Sent& s : sent) {
        EXPECT_EQ(s.window, hwnd);
        EXPECT_EQ(s.data.Attribute, 19u);
        EXPECT_EQ(s.data.SizeOfData, 16u);
        EXPECT_EQ(s.data.Data, &effect.policy());
    }
}

TEST_F(WindowEffectTest, PolicyCarriesOverBetweenOperations) {
    // A fresh object starts from zero.
    effect.setAeroEffect(hwnd);
    EXPECT_EQ(last().AccentState, 3u);
    EXPECT_EQ(last().AccentFlags, 480u);
    EXPECT_EQ(last().GradientColor, 0u);

    // No shadow, then aero turns the flags back on and keeps colour and id.
    effect.setAcrylicEffect(hwnd, 0, "FF000080", false, 7);
    EXPECT_EQ(last().AccentFlags, 0u);
    effect.setAeroEffect(hwnd);
    EXPECT_EQ(last().AccentState, 3u);
    EXPECT_EQ(last().AccentFlags, 480u);
    EXPECT_EQ(last().GradientColor, 0x800000FFu);
    EXPECT_EQ(last().AnimationId, 7u);

    // Remove changes the state alone.
    effect.setAcrylicEffect(hwnd, 0);
    effect.removeBackgroundEffect(hwnd);
    EXPECT_EQ(last().AccentState, 0u);
    EXPECT_EQ(last().AccentFlags, 480u);
    EXPECT_EQ(last().GradientColor, 65793u);

    // After a transparent acrylic, aero sends colour 0.
    effect.setAcrylicEffect(hwnd, 1);
    effect.setAeroEffect(hwnd);
    EXPECT_EQ(last().GradientColor, 0u);
}

TEST_F(WindowEffectTest, ABadColourFailsBeforeThePolicyChanges) {
    effect.setAeroEffect(hwnd);
    // A copy, since policy() exposes the effect's own object and a reference would compare it with
    // itself.
    const ACCENT_POLICY before = effect.policy();
    const auto calls = sent.size();
    EXPECT_THROW(effect.setAcrylicEffect(hwnd, 0, "GG000080"), std::invalid_argument);
    EXPECT_EQ(sent.size(), calls);
    EXPECT_EQ(effect.policy().AccentState, before.AccentState);
    EXPECT_EQ(effect.policy().GradientColor, before.GradientColor);
    EXPECT_EQ(effect.policy().AccentFlags, before.AccentFlags);
}

}  // namespace
