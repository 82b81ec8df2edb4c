// Runs under wine: the real user32 calls of the Windows layer.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "window/composition_win.h"
#include "window/work_area.h"

namespace {

TEST(WorkAreaWin, IsThePrimaryMonitorsWorkRectangle) {
    const WorkArea area = primary_work_area_physical();
    // The same rectangle by a second route: the primary monitor's work area.
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(area.right, work.right);
    EXPECT_EQ(area.bottom, work.bottom);
    EXPECT_GT(area.right, 0);
    EXPECT_GT(area.bottom, 0);
}

TEST(CompositionWin, HandsTheRecordToSetWindowCompositionAttribute) {
    struct Call {
        NativeWindow window;
        std::uint32_t attribute, size, state, flags, colour;
        const ACCENT_POLICY* data;
    };
    std::vector<Call> calls;
    WindowEffect effect(make_win32_composition([&](NativeWindow w, const WINDOWCOMPOSITIONATTRIBDATA& d, bool) {
        calls.push_back(
            {w, d.Attribute, d.SizeOfData, d.Data->AccentState, d.Data->AccentFlags, d.Data->GradientColor, d.Data});
    }));
    const auto hwnd = reinterpret_cast<NativeWindow>(GetDesktopWindow());
    effect.setAcrylicEffect(hwnd, 0);
    effect.removeBackgroundEffect(hwnd);
    effect.setAeroEffect(hwnd);

    ASSERT_EQ(calls.size(), 3u);
    const std::uint32_t states[] = {4, 0, 3};
    for (std::size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i].window, hwnd);
        EXPECT_EQ(calls[i].attribute, 19u);
        EXPECT_EQ(calls[i].size, 16u);
        EXPECT_EQ(calls[i].data, &effect.policy());
        EXPECT_EQ(calls[i].state, states[i]);
        EXPECT_EQ(calls[i].flags, 480u);
        EXPECT_EQ(calls[i].colour, 65793u);
    }
}

TEST(CompositionWin, TheDefaultBackendBindsItsFunctions) { EXPECT_NO_THROW(make_composition_backend()); }

}  // namespace
