// The tray thread's loop on the queue-driven hidden window: messages posted
// from another thread are handled on the tray thread, in order, until "退出".
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "support/bounded_thread.h"
#include "tray/recording_backend.h"
#include "tray/win_messages.h"

namespace {

TEST(TrayLoop, PostedClicksAndChoicesRunOnTheTrayThreadUntilQuit) {
    TrayRecord record;
    // Plain variables are enough here: the tray thread writes them, and this thread reads them
    // only after the join has succeeded.
    std::thread::id home_thread;
    int home_runs = 0;
    auto icon = recorded_icon(record, {{"主页", "", [&](SysTrayIcon&) {
                                            ++home_runs;
                                            home_thread = std::this_thread::get_id();
                                        }}});
    BoundedThread tray([&] { icon->activation(); });
    const std::thread::id tray_id = tray.get_id();

    // These posts may come before activation() has started, so the queue has to hold them until
    // the loop runs. The double click must leave no event behind; the button release gives the one
    // "show_window".
    icon->post_message(WM_USER + 20, 0, WM_LBUTTONDBLCLK);
    icon->post_message(WM_USER + 20, 0, WM_LBUTTONUP);
    // The id is the low word of wparam: (1 << 16) | 5320 is 70856, and its low 16 bits are 5320
    // again. Comparing the whole value would miss the item.
    icon->post_message(WM_COMMAND, (1u << 16) | 5320, 0);
    ::testing::internal::CaptureStdout();
    // The quit item follows the single option given, so it has the next id, 5321.
    icon->post_message(WM_COMMAND, 5321, 0);
    // After "退出" the window is gone: these reach nothing.
    icon->post_message(WM_COMMAND, 5320, 0);
    icon->post_message(WM_USER + 20, 0, WM_LBUTTONUP);
    ASSERT_TRUE(tray.join_within(std::chrono::seconds(20))) << "the tray loop never ended";

    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "ss\n");
    EXPECT_EQ(home_runs, 1);
    EXPECT_EQ(home_thread, tray_id);
    // "destroy_window" is written before the base class is called, so what the destruction sets
    // off is listed after it. on_quit comes last, once the icon is deleted and the quit is posted.
    const std::vector<std::string> want{"notify_icon " + std::to_string(NIM_ADD),    "show_window", "destroy_window",
                                        "notify_icon " + std::to_string(NIM_DELETE), "post_quit",   "on_quit"};
    EXPECT_EQ(record.events, want);
}

TEST(TrayLoop, AFailingActionEndsTheLoopAndReachesTheTrayThread) {
    TrayRecord record;
    auto icon = recorded_icon(record, {{"主页", "", [](SysTrayIcon&) { throw std::runtime_error("store closed"); }}});
    // Carries the exception out of the tray thread, since joining a thread does not pass one on.
    std::exception_ptr thrown;
    BoundedThread tray([&] {
        try {
            icon->activation();
        } catch (...) {
            thrown = std::current_exception();
        }
    });
    // No quit is posted, so the join can succeed only if the throwing action itself ends the loop.
    icon->post_message(WM_COMMAND, 5320, 0);
    ASSERT_TRUE(tray.join_within(std::chrono::seconds(20))) << "the tray loop never ended";
    // Has to stop the test when empty, because rethrowing a null exception_ptr is undefined.
    ASSERT_TRUE(thrown);
    EXPECT_THROW(std::rethrow_exception(thrown), std::runtime_error);
}

}  // namespace
