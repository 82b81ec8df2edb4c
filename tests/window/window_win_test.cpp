// Runs under wine: the real user32 calls of the Windows layer.
#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <cstdint>
#include <vector>

#include "window/composition_win.h"
#include "window/work_area_win.h"

namespace {

// Both system calls are replaced by lambdas, so the monitor layout comes from the table and the
// arguments passed in can be checked as well as the result.
TEST(WorkAreaWin, AsksForTheMonitorNearestToThePointAndReadsItsEdges) {
    struct Seen {
        POINT point{};
        DWORD flags = 0;
        HMONITOR asked = nullptr;
        DWORD size = 0;
    } seen;
    // An arbitrary non-null handle that is only passed along: the first lambda returns it, and the
    // second records it to show that the information was asked for that same monitor.
    const auto fake = reinterpret_cast<HMONITOR>(std::uintptr_t{0x1234});
    struct Case {
        const char* what;
        Point point;
        RECT monitor, work;
        DWORD flags;
        NativeMonitor want;
    };
    const Case cases[] = {
        {"the primary, taskbar at the bottom",
         {10, 10},
         {0, 0, 1920, 1080},
         {0, 0, 1920, 1040},
         MONITORINFOF_PRIMARY,
         {{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true}},
        {"one on the left, at negative x",
         {-100, 500},
         {-2560, -200, 0, 1240},
         {-2560, -200, 0, 1200},
         0,
         {{-2560, -200, 0, 1240}, {-2560, -200, 0, 1200}, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MonitorCalls calls{[&](POINT p, DWORD flags) {
                                     seen.point = p;
                                     seen.flags = flags;
                                     return fake;
                                 },
                                 [&](HMONITOR m, MONITORINFO* info) {
                                     seen.asked = m;
                                     // Read before the structure is filled, because GetMonitorInfo
                                     // requires the caller to set cbSize first and fails
                                     // otherwise.
                                     seen.size = info->cbSize;
                                     info->rcMonitor = c.monitor;
                                     info->rcWork = c.work;
                                     info->dwFlags = c.flags;
                                     return TRUE;
                                 }};
        const auto got = monitor_at_physical(c.point, calls);
        // ASSERT rather than EXPECT, because the lines below dereference the optional and must not
        // run when it is empty.
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(seen.point.x, c.point.x);
        EXPECT_EQ(seen.point.y, c.point.y);
        EXPECT_EQ(seen.flags, static_cast<DWORD>(MONITOR_DEFAULTTONEAREST));
        EXPECT_EQ(seen.asked, fake);
        EXPECT_EQ(seen.size, sizeof(MONITORINFO));
        const NativeRect m = got->monitor, w = got->work;
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments. Comparing whole arrays prints all four edges when one differs.
        EXPECT_EQ((std::array{m.left, m.top, m.right, m.bottom}),
                  (std::array{c.want.monitor.left, c.want.monitor.top, c.want.monitor.right, c.want.monitor.bottom}));
        EXPECT_EQ((std::array{w.left, w.top, w.right, w.bottom}),
                  (std::array{c.want.work.left, c.want.work.top, c.want.work.right, c.want.work.bottom}));
        EXPECT_EQ(got->primary, c.want.primary);
    }
    // No monitor, or no information about it: nothing, not a made-up area.
    EXPECT_FALSE(monitor_at_physical(
        {0, 0}, {[](POINT, DWORD) { return HMONITOR{}; }, [](HMONITOR, MONITORINFO*) { return TRUE; }}));
    // Here a monitor is found but the query for its details fails; the result must still be empty,
    // rather than rectangles nobody filled in.
    EXPECT_FALSE(monitor_at_physical(
        {0, 0}, {[&](POINT, DWORD) { return fake; }, [](HMONITOR, MONITORINFO*) { return FALSE; }}));
}

TEST(WorkAreaWin, TheRealCallsFindThePrimaryAndTheNearestMonitor) {
    // The same rectangles by a second route: the primary's work area and size.
    RECT work{};
    // SPI_GETWORKAREA reports the primary monitor's work area only, which is why the loop below
    // also expects the primary for each of its points.
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    // Wine shows one monitor here; a point far off every screen still finds
    // it (asking for no fallback, MONITOR_DEFAULTTONULL, would find none).
    for (const Point point : {Point{0, 0}, Point{width / 2, height / 2}, Point{100000, -100000}}) {
        SCOPED_TRACE(testing::Message() << point.x << ", " << point.y);
        const auto got = monitor_at_physical(point);
        ASSERT_TRUE(got.has_value());
        EXPECT_TRUE(got->primary);
        EXPECT_EQ((std::array{got->monitor.left, got->monitor.top, got->monitor.right, got->monitor.bottom}),
                  (std::array{0, 0, width, height}));
        // RECT holds LONG values, a different type from int even where both have 32 bits, so the
        // casts are needed for the two arrays to have the same type.
        EXPECT_EQ((std::array{got->work.left, got->work.top, got->work.right, got->work.bottom}),
                  (std::array{static_cast<int>(work.left), static_cast<int>(work.top), static_cast<int>(work.right),
                              static_cast<int>(work.bottom)}));
    }
}

// Swaps the final system call for a lambda, so the Windows backend itself runs while no window is
// changed. Its third argument, a bool, is ignored here.
TEST(CompositionWin, HandsTheRecordToSetWindowCompositionAttribute) {
    struct Call {
        NativeWindow window;
        std::uint32_t attribute, size, state, flags, colour;
        const ACCENT_POLICY* data;
    };
    // Declared before the effect because the lambda stored in the backend refers to it. The
    // policy's fields are copied during each call, since every entry's data pointer leads to the
    // same policy and would later show only the last state.
    std::vector<Call> calls;
    WindowEffect effect(make_win32_composition([&](NativeWindow w, const WINDOWCOMPOSITIONATTRIBDATA& d, bool) {
        calls.push_back(
            {w, d.Attribute, d.SizeOfData, d.Data->AccentState, d.Data->AccentFlags, d.Data->GradientColor, d.Data});
    }));
    // A real window handle turned into the integer-like type the effect takes; the lambda records
    // it and nothing is applied to the desktop.
    const auto hwnd = reinterpret_cast<NativeWindow>(GetDesktopWindow());
    effect.setAcrylicEffect(hwnd, 0);
    effect.removeBackgroundEffect(hwnd);
    effect.setAeroEffect(hwnd);

    ASSERT_EQ(calls.size(), 3u);
    // In the order of the calls above: acrylic 4, remove 0, aero 3.
    const std::uint32_t states[] = {4, 0, 3};
    for (std::size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i].window, hwnd);
        EXPECT_EQ(calls[i].attribute, 19u);
        EXPECT_EQ(calls[i].size, 16u);
        EXPECT_EQ(calls[i].data, &effect.policy());
        EXPECT_EQ(calls[i].state, states[i]);
        EXPECT_EQ(calls[i].flags, 480u);
        // Only the acrylic call sets a colour, its default 65793; remove and aero leave it in the
        // shared policy, so all three calls carry it. A different order would break this, as aero
        // on a fresh effect sends 0.
        EXPECT_EQ(calls[i].colour, 65793u);
    }
}

// Covers only the construction of the backend: it must find the functions it needs without
// throwing. Nothing is applied to a window.
TEST(CompositionWin, TheDefaultBackendBindsItsFunctions) { EXPECT_NO_THROW(make_composition_backend()); }

}  // namespace
