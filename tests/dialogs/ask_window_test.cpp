// The two confirmations: confirm does the whole action in order, cancel and
// the title-bar button change nothing, a failing action keeps the dialog open.
#include "dialogs/ask_window.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "dialogs/tile_fixture.h"
#include "dialogs/wait.h"

namespace {

// Opens the two question dialogs, presses their buttons or closes them, and checks what happens to
// the stores, the tile and the callbacks. The delete question works on the fixture's tile, the
// reset question on two functions handed in by the test. A dialog deletes itself once it closes,
// so the helpers return a QPointer and gone() waits for it to turn null. The checks that follow an
// answer rely on that wait having succeeded.
class Confirmations : public TileFixture {
protected:
    QPointer<AskDelWindow> ask_del() {
        WindowOptions o;
        o.title = QStringLiteral("删除全部");
        o.height = 150;
        o.pre_window = tile;
        return new AskDelWindow(tile, o);
    }
    QPointer<AskResetWindow> ask_reset(std::function<void()> reset, std::function<void()> exit) {
        WindowOptions o;
        o.title = QStringLiteral("恢复默认");
        o.height = 150;
        return new AskResetWindow(nullptr, std::move(reset), std::move(exit), o);
    }
    template <class W>
    static bool gone(const QPointer<W>& w) {
        // The click or close may return before the dialog is destroyed, so the pointer is polled
        // rather than tested once.
        return wait_until([&] { return w.isNull(); });
    }
};

TEST_F(Confirmations, DeleteAllEmptiesTheStoreAndShrinksTheTile) {
    store("甲", "2022-06-10", "aaaaa");
    store("乙", "2022-06-11", "bbbbb");
    store("丙", "2022-06-12", "ccccc");
    make_tile();
    // Taken before any dialog opens and compared at the end, to show that deleting every schedule
    // leaves the settings untouched.
    const std::string settings_before = settings_record(*settings);
    // Three rows give 12 + 72 * 3 = 228. The emptied tile is expected at 84 = 12 + 72, the height
    // of a single row.
    ASSERT_EQ(tile->height(), 12 + 72 * 3);

    // Cancel and the title-bar button leave everything as it was.
    for (bool by_button : {true, false}) {
        QPointer<AskDelWindow> w = ask_del();
        EXPECT_EQ(w->label->text(), QStringLiteral("是否要删除全部?"));
        EXPECT_EQ(w->windowTitle(), QStringLiteral("删除全部"));
        EXPECT_LT(w->ok_button->x(), w->cancel_button->x());
        if (by_button)
            QTest::mouseClick(w->cancel_button, Qt::LeftButton);
        else
            w->close();
        ASSERT_TRUE(gone(w));
        EXPECT_EQ(keys().size(), 3u);
    }

    // Two dialogs: the first confirm deletes, the second finds nothing.
    QPointer<AskDelWindow> first = ask_del();
    // Both dialogs must be open before either is confirmed; only then does the second one act on a
    // store that was emptied after it opened.
    QPointer<AskDelWindow> second = ask_del();
    QTest::mouseClick(first->ok_button, Qt::LeftButton);
    ASSERT_TRUE(gone(first));
    EXPECT_TRUE(keys().empty());
    EXPECT_TRUE(tile->canvas->items().empty());
    EXPECT_EQ(tile->size(), QSize(300, 84));
    QTest::mouseClick(second->ok_button, Qt::LeftButton);
    ASSERT_TRUE(gone(second));
    EXPECT_EQ(tile->size(), QSize(300, 84));
    EXPECT_EQ(settings_record(*settings), settings_before);
}

TEST_F(Confirmations, RestoreDefaultsResetsClosesThenExits) {
    make_tile();
    // The reset runs on a thread of its own: it is held until the test lets
    // it go, to show that the dialog (and the GUI) go on meanwhile.
    std::mutex mutex;
    // Filled from the reset's thread and read by the test, so every access while a reset may run
    // takes the mutex.
    std::vector<std::string> calls;
    std::atomic<bool> release{false};
    QPointer<AskResetWindow> w;
    auto reset = [&] {
        // The limit ends the loop even if release is never set. The text recorded then differs, so
        // the test fails on the comparison instead of hanging.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!release && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::lock_guard lock(mutex);
        calls.push_back(release ? "reset" : "reset, never released");
    };
    auto exit = [&] {
        std::lock_guard lock(mutex);
        // Captures w by reference and so sees the dialog current at the time of the call. A
        // destroyed dialog and a hidden one both count as closed.
        calls.push_back(w && w->isVisible() ? "exit, open" : "exit, closed");
    };
    const auto count = [&] {
        std::lock_guard lock(mutex);
        return calls.size();
    };

    w = ask_reset(reset, exit);
    EXPECT_EQ(w->label->text(),
              QStringLiteral("是否要恢复默认（自动关闭软件）?\n所有日程都将被删除，设置恢复为默认值。"));
    EXPECT_LT(w->ok_button->x(), w->cancel_button->x());
    QTest::mouseClick(w->cancel_button, Qt::LeftButton);
    ASSERT_TRUE(gone(w));
    w = ask_reset(reset, exit);
    w->close();
    ASSERT_TRUE(gone(w));
    // Both dismissed dialogs were given the same two callbacks, so one zero covers both.
    EXPECT_EQ(count(), 0u);

    w = ask_reset(reset, exit);
    QTest::mouseClick(w->ok_button, Qt::LeftButton);
    QTest::qWait(0);
    // Under way: the dialog is open, its "确认" waits, nothing has ended.
    ASSERT_FALSE(w.isNull());
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->ok_button->isEnabled());
    EXPECT_EQ(count(), 0u);
    release = true;
    ASSERT_TRUE(wait_until([&] { return count() == 2; })) << "the reset never came back";
    EXPECT_EQ(calls, (std::vector<std::string>{"reset", "exit, closed"}));
    ASSERT_TRUE(gone(w));
}

TEST_F(Confirmations, AFailingResetKeepsTheProgramRunning) {
    make_tile();
    bool exited = false;
    QPointer<AskResetWindow> w = ask_reset([] { throw std::runtime_error("disk full"); }, [&] { exited = true; });
    // Capturing has to start before the click, or the report of the failure could be written
    // before anyone listens.
    testing::internal::CaptureStderr();
    QTest::mouseClick(w->ok_button, Qt::LeftButton);
    ASSERT_TRUE(wait_until([&] { return w && w->error_label->isVisible(); })) << "the failure was never shown";
    EXPECT_NE(testing::internal::GetCapturedStderr().find("disk full"), std::string::npos);
    EXPECT_TRUE(w->isVisible());
    // Enabled again, unlike while the reset is running, so the user can retry.
    EXPECT_TRUE(w->ok_button->isEnabled());
    EXPECT_FALSE(exited);
}

}  // namespace
