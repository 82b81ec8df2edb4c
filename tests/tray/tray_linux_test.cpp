// The Linux tray: the menu of QActions, the icon rule, and the whole round
// (icon made on the GUI thread, clicks and choices handled on the tray thread,
// "退出" removing the icon and ending the loop) on the offscreen platform.
#include "tray/tray_linux.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTest>
#include <atomic>
#include <fstream>
#include <thread>

#include "common/gui_call.h"
#include "support/bounded_thread.h"
#include "support/temp_dir.h"
#include "tray/sys_tray_icon.h"
#include "tray/test_icon.h"

namespace {

constexpr int kWait = 30000;  // only a bound against hanging; never reached when it works

// "A:5320 B(B1:5321 B2:5322):5323" from the actions of a menu.
QString render(const QMenu* menu) {
    // Each level joins its items with one space, and a submenu is rendered by recursion before its
    // own id is appended. So B gives "B", then "(B1:5321 B2:5322)", then ":5323". An action that
    // carries no data would show as ":0", since toInt() on an empty QVariant gives 0.
    QStringList items;
    for (const QAction* action : menu->actions()) {
        QString item = action->text();
        if (action->menu()) item += "(" + render(action->menu()) + ")";
        items << item + ":" + QString::number(action->data().toInt());
    }
    return items.join(' ');
}

TEST(TrayLinuxMenu, ListsTheNumberedOptionsInOrderAndPostsTheirIds) {
    auto noop = [](SysTrayIcon&) {};
    // The expected ids show the numbering order: a submenu's children take their ids before the
    // submenu itself, so B1 and B2 get 5321 and 5322, B gets 5323, and C goes on at 5324.
    const NumberedMenu numbered =
        _add_ids_to_menu_options({{"A", "", noop},
                                  {"B", "", std::vector<MenuOption>{{"B1", "", noop}, {"B2", "", noop}}},
                                  {"C", "", noop},
                                  {"退出", "", QuitAction{}}});
    std::vector<int> chosen;
    auto menu = build_tray_menu(numbered, [&](int id) { chosen.push_back(id); });
    EXPECT_EQ(render(menu.get()), "A:5320 B(B1:5321 B2:5322):5323 C:5324 退出:5325");

    // trigger() stands in for a user's choice without showing the menu. chosen is read straight
    // afterwards with no event loop run in between, so the callback has to run inside trigger().
    menu->actions().at(0)->trigger();
    menu->actions().at(1)->menu()->actions().at(1)->trigger();
    menu->actions().at(3)->trigger();
    EXPECT_EQ(chosen, (std::vector<int>{5320, 5322, 5325}));
}

TEST(TrayLinuxIcon, TheFileWhenItLoadsElseTheStandardIcon) {
    TempDir dir;
    write_test_icon(dir.file("favicon.ico"));
    {
        // The inner block closes the stream, so the text is on disk before tray_qicon opens the
        // file.
        std::ofstream broken(dir.file("broken.ico"));
        broken << "not an icon";
    }
    const QIcon from_file = tray_qicon(dir.file("favicon.ico"));
    EXPECT_TRUE(from_file.availableSizes().contains(QSize(16, 16)));
    const QIcon standard = tray_qicon("");
    EXPECT_FALSE(standard.isNull());
    EXPECT_FALSE(tray_qicon(dir.file("broken.ico")).isNull());
    // The checks above would also pass if both calls fell back to the same icon; differing cache
    // keys show that the file gave an icon of its own.
    EXPECT_NE(standard.cacheKey(), from_file.cacheKey());
}

// While it lives, no icon theme can be found; it puts back what was there.
class NoIconTheme {
public:
    // These settings are static and hold for the whole process, so without the destructor later
    // tests would run without a theme too.
    explicit NoIconTheme(const TempDir& empty) {
        QIcon::setThemeSearchPaths({QString::fromStdString(empty.str())});
        QIcon::setFallbackSearchPaths({});
        QIcon::setThemeName(QStringLiteral("none"));
        QIcon::setFallbackThemeName(QStringLiteral("none"));
    }
    ~NoIconTheme() {
        QIcon::setThemeSearchPaths(search_paths_);
        QIcon::setFallbackSearchPaths(fallback_paths_);
        QIcon::setThemeName(theme_);
        QIcon::setFallbackThemeName(fallback_theme_);
    }

private:
    // Member initializers run before the constructor's body, so these four read the old settings
    // before the body overwrites them. Saving them at the end of the body would only keep the
    // emptied values.
    QStringList search_paths_ = QIcon::themeSearchPaths();
    QStringList fallback_paths_ = QIcon::fallbackSearchPaths();
    QString theme_ = QIcon::themeName();
    QString fallback_theme_ = QIcon::fallbackThemeName();
};

TEST(TrayLinuxIcon, WithoutAnIconFileOrThemeTheStylesComputerIconNeverQtsLogo) {
    TempDir dir;
    {
        std::ofstream broken(dir.file("broken.ico"));
        broken << "not an icon";
    }
    // Must come before the expected images below, because a style may take its standard icons from
    // the theme. Declared after dir, it is destroyed first, so the search paths are restored
    // before the directory goes.
    const NoIconTheme no_theme(dir);
    // Compares pixels, because icons built separately have different cache keys even when they
    // look the same.
    const auto image = [](const QIcon& icon) { return icon.pixmap(32).toImage(); };
    const QImage qt_logo = image(QApplication::style()->standardIcon(QStyle::SP_TitleBarMenuButton));
    const QImage computer = image(QApplication::style()->standardIcon(QStyle::SP_ComputerIcon));
    ASSERT_FALSE(computer.isNull());
    struct Case {
        const char* what;
        std::string path;
    };
    // favicon.ico is never written in this test, so the first case sends a missing path through
    // tray_icon_file. The second skips that step and gives tray_qicon a file that exists but
    // cannot be decoded.
    const Case cases[] = {
        {"no icon file", tray_icon_file(dir.file("favicon.ico"))},
        {"a file that is no icon", dir.file("broken.ico")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage shown = image(tray_qicon(c.path));
        EXPECT_NE(shown, qt_logo);
        EXPECT_EQ(shown, computer);
    }
}

TEST(TrayLinux, LeftClickShowsTheMenuRunsItsItemsAndQuitEndsTheLoop) {
    TempDir dir;
    write_test_icon(dir.file("favicon.ico"));
    // Atomic because the tray thread changes these while the GUI thread polls them.
    std::atomic<int> shows = 0, homes = 0, quits = 0;
    std::atomic<bool> ended = false;
    std::atomic<SysTrayIcon*> home_got = nullptr;
    SysTrayIcon icon(
        dir.file("favicon.ico"), "Tessly",
        {{"主页", "",
          [&](SysTrayIcon& tray) {
              home_got = &tray;
              ++homes;
          }}},
        // Like the program's exit: carried out on the GUI thread while the tray waits.
        [&] { call_on_gui([&] { ++quits; }); }, [&] { ++shows; });
    // No backend is passed above, so this also checks the default one: a cast to a reference
    // throws std::bad_cast on another type.
    auto& backend = dynamic_cast<LinuxTrayBackend&>(icon.backend());
    BoundedThread tray([&] {
        icon.activation();
        ended = true;
    });

    // qWaitFor keeps handling events while it waits. The icon is made on this thread at the tray
    // thread's request, so a plain blocking wait would hold that up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return backend.tray_icon() != nullptr; }, kWait));
    QSystemTrayIcon* shown = backend.tray_icon();
    EXPECT_EQ(shown->toolTip(), "Tessly");
    EXPECT_TRUE(shown->icon().availableSizes().contains(QSize(16, 16)));
    ASSERT_NE(shown->contextMenu(), nullptr);
    EXPECT_EQ(render(shown->contextMenu()), "主页:5320 退出:5321");

    // Only Trigger, the left click, may count. The other two are sent first, so a wrong reaction
    // to them would raise shows above 1 by the time the later menu choice has been handled.
    emit shown->activated(QSystemTrayIcon::DoubleClick);
    emit shown->activated(QSystemTrayIcon::Context);
    emit shown->activated(QSystemTrayIcon::Trigger);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows == 1; }, kWait));
    shown->contextMenu()->actions().at(0)->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return homes == 1; }, kWait));
    EXPECT_EQ(home_got, &icon);
    EXPECT_EQ(shows, 1);

    ::testing::internal::CaptureStdout();
    shown->contextMenu()->actions().at(1)->trigger();
    // Wait for ended before joining: on_quit goes through call_on_gui and needs this thread to
    // handle events, which a blocking join would not do.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.load(); }, kWait));
    ASSERT_TRUE(tray.join_within(std::chrono::seconds(20))) << "the tray loop never ended";
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "ss\n");
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(backend.tray_icon(), nullptr) << "the icon is removed";
}

TEST(TrayLinux, ProgramClosingEndsTheLoopWithoutAnIcon) {
    // Done before the tray thread starts, so its first request to the GUI already meets the closed
    // state. The reset below comes after the join, so the running loop cannot see calls open
    // again.
    gui_call_shutdown();
    std::atomic<int> quits = 0;
    SysTrayIcon icon(
        "", "Tessly", {}, [&] { ++quits; }, [] {});
    BoundedThread tray([&] { icon.activation(); });
    ASSERT_TRUE(tray.join_within(std::chrono::seconds(20))) << "the tray loop never ended";
    gui_call_reset();
    // The loop ended without the quit choice, so on_quit must not have run.
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(dynamic_cast<LinuxTrayBackend&>(icon.backend()).tray_icon(), nullptr);
}

}  // namespace
