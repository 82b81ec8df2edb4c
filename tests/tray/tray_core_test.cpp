// The tray's logic on a recording backend: numbering, the action table, the
// message map, the notify data and the quit path.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tray/recording_backend.h"
#include "tray/win_messages.h"

namespace {

// A do-nothing action, for options where the numbering or the menu is under test and not what a
// click runs.
std::function<void(SysTrayIcon&)> op() {
    return [](SysTrayIcon&) {};
}

// "A:5320 B(B1:5321 B2:5322):5323" — each option with its id, children inside.
std::string render(const std::vector<NumberedOption>& options) {
    std::string out;
    for (const NumberedOption& o : options) {
        if (!out.empty()) out += ' ';
        out += o.text;
        // The children go in before the parent's own id, so the text reads in the order the ids
        // were given out: "B(B1:5321 B2:5322):5323". The flag is tested, not the list, so an empty
        // sub-menu still shows as "E():5320".
        if (o.submenu) out += "(" + render(o.children) + ")";
        out += ":" + std::to_string(o.id);
    }
    return out;
}

// A std::map walks its keys in ascending order, so the text is stable and can be compared whole.
// Whatever is not a QuitAction prints as "op".
std::string render(const std::map<int, MenuAction>& table) {
    std::string out;
    for (const auto& [id, action] : table) {
        if (!out.empty()) out += ' ';
        out += std::to_string(id) + (std::holds_alternative<QuitAction>(action) ? ":quit" : ":op");
    }
    return out;
}

// Ids count up from 5320 depth first, and a sub-menu takes its own id after its children. The quit
// entry is not among the options given: it is appended and gets the last id. The table holds what
// can be run, so a sub-menu's id has no row there.
TEST(TrayNumbering, ChildrenFirstAndTheQuitEntryLast) {
    using Options = std::vector<MenuOption>;
    struct Case {
        const char* what;
        Options options;
        const char* menu;
        const char* table;
    };
    // In the case nested two deep, C gets 5320, B around it 5321, A around both 5322, then D 5323
    // and the quit entry 5324. B and A open menus, so 5321 and 5322 are absent from the table.
    const Case cases[] = {
        {"the program's menu", {{"主页", "", op()}}, "主页:5320 退出:5321", "5320:op 5321:quit"},
        {"a sub-menu between two items",
         {{"A", "", op()}, {"B", "", Options{{"B1", "", op()}, {"B2", "", op()}}}, {"C", "", op()}},
         "A:5320 B(B1:5321 B2:5322):5323 C:5324 退出:5325",
         "5320:op 5321:op 5322:op 5324:op 5325:quit"},
        {"nested two deep",
         {{"A", "", Options{{"B", "", Options{{"C", "", op()}}}}}, {"D", "", op()}},
         "A(B(C:5320):5321):5322 D:5323 退出:5324",
         "5320:op 5323:op 5324:quit"},
        {"an empty sub-menu", {{"E", "", Options{}}}, "E():5320 退出:5321", "5321:quit"},
        {"no options", {}, "退出:5320", "5320:quit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the icon that records into it, so it is destroyed after the icon.
        TrayRecord record;
        auto icon = recorded_icon(record, c.options);
        EXPECT_EQ(render(icon->menu().options), c.menu);
        EXPECT_EQ(render(icon->menu().menu_actions_by_id), c.table);
    }
}

TEST(TrayMessages, CommandRunsTheItemOfTheLowWordOnly) {
    TrayRecord record;
    std::vector<std::string> ran;
    SysTrayIcon* received = nullptr;
    // Makes an action that logs its name and the icon it was handed. The name is captured by value
    // because the parameter ends with this call; the two locals are captured by reference and
    // outlive the icon.
    auto action = [&](const char* name) {
        return std::function<void(SysTrayIcon&)>([&ran, &received, name](SysTrayIcon& icon) {
            ran.push_back(name);
            received = &icon;
        });
    };
    // The ids come out as A 5320, B1 5321, B itself 5322 and the quit entry 5323.
    auto icon =
        recorded_icon(record, {{"A", "", action("A")}, {"B", "", std::vector<MenuOption>{{"B1", "", action("B1")}}}});
    struct Case {
        const char* what;
        TrayWParam wparam;
        const char* runs;  // "" for nothing
    };
    // A menu choice has its id in the low 16 bits: (1 << 16) | 5320 is 70856, and its low word is
    // 5320 again. The last case is the reverse: 5320 << 16 has low word 0, which is no item's id.
    const Case cases[] = {
        {"plain id", 5320, "A"},
        {"accelerator: high word 1", (1u << 16) | 5320, "A"},
        {"high word all ones", (0xFFFFu << 16) | 5321, "B1"},
        {"a sub-menu's own id", 5322, ""},
        {"an id nobody has", 9999, ""},
        {"low word of an id in the high word", 5320u << 16, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The icon is shared by the cases, so the log and the pointer start afresh for each.
        ran.clear();
        received = nullptr;
        // The message counts as handled even when its id runs nothing.
        EXPECT_TRUE(icon->window_proc(WM_COMMAND, c.wparam, 0));
        EXPECT_EQ(ran.empty() ? std::string() : ran.at(0), c.runs);
        // The line above compares just the first name; this one catches an action that ran twice.
        EXPECT_LE(ran.size(), 1u);
        if (!ran.empty()) {
            EXPECT_EQ(received, icon.get());
        }
    }
    EXPECT_TRUE(record.events.empty()) << "no command may reach the shell or quit";
}

// The shell reports the mouse through one callback message and puts the mouse event in lParam.
// Acting on the button's release alone keeps a click, which sends both down and up, from counting
// twice.
TEST(TrayMessages, NotifyActsOnButtonUpOnly) {
    struct Case {
        const char* what;
        TrayLParam lparam;
        const char* event;  // "" for nothing
    };
    const Case cases[] = {
        {"left button up", WM_LBUTTONUP, "show_window"},
        {"right button up", WM_RBUTTONUP, "show_menu"},
        {"left double click", WM_LBUTTONDBLCLK, ""},
        {"left button down", WM_LBUTTONDOWN, ""},
        {"right button down", WM_RBUTTONDOWN, ""},
        {"mouse move", WM_MOUSEMOVE, ""},
        {"nothing", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TrayRecord record;
        auto icon = recorded_icon(record, {{"主页", "", op()}});
        // WM_USER is 1024, so this is message 1044, the uCallbackMessage of the notify data.
        EXPECT_TRUE(icon->window_proc(WM_USER + 20, 0, c.lparam));
        // For "" the first character is the terminator, which selects an empty list. Without the
        // choice, the case would expect one event with an empty name.
        EXPECT_EQ(record.events, c.event[0] ? std::vector<std::string>{c.event} : std::vector<std::string>{});
    }
}

// The messages include near misses: WM_USER + 21 is one past the callback message and 0xC0DF one
// past the taskbar message. All carry WM_LBUTTONUP as lParam, so one wrongly taken for a
// notification would leave a show_window event.
TEST(TrayMessages, OtherMessagesGoToTheDefaultProcedure) {
    TrayRecord record;
    auto icon = recorded_icon(record, {}, "none", 0xC0DE);
    for (unsigned msg : std::initializer_list<unsigned>{WM_NULL, WM_USER + 21, WM_LBUTTONUP, 0xC0DF}) {
        EXPECT_FALSE(icon->window_proc(msg, 0, WM_LBUTTONUP)) << msg;
    }
    EXPECT_TRUE(record.events.empty());
}

class TrayNotifyData : public ::testing::Test {
protected:
    void SetUp() override {
        // The running test's name is part of the path, so the tests of this fixture do not see
        // each other's files.
        dir_ = std::filesystem::temp_directory_path() /
               ("tessly-tray-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string file(const char* name) const { return (dir_ / name).string(); }

    std::filesystem::path dir_;
};

TEST_F(TrayNotifyData, FirstSendModifyAndTheNewTaskbar) {
    const std::string ico = file("favicon.ico");
    // The temporary stream is destroyed at the end of the statement, so the file is written and
    // closed before the icon looks for it.
    std::ofstream(ico) << "icon";
    TrayRecord record;
    const unsigned taskbar_created = 0xC0DE;
    auto icon = recorded_icon(record, {}, ico, taskbar_created);
    // There is no notify data until the first send.
    EXPECT_FALSE(icon->notify_id());

    // The data refresh_icon should send. Fields not set here keep their defaults and take part in
    // the comparison too.
    NotifyData first;
    first.uFlags = NIF_ICON | NIF_MESSAGE | NIF_TIP;
    first.uCallbackMessage = 1044;
    first.icon_file = ico;
    first.szTip = "Tessly";
    // The data for a re-send, after a new taskbar or by refresh(): the same, with the info flag,
    // its timeout and its kind on top.
    NotifyData again = first;
    again.uFlags |= NIF_INFO;
    again.with_info = true;
    again.uTimeout = 500;
    again.dwInfoFlags = NIIF_INFO;

    // The first call has no icon to change and adds it; the second finds it there and modifies it,
    // with equal data.
    icon->refresh_icon();
    icon->refresh_icon();
    // The shell's taskbar made anew has lost the icon: it is added again.
    EXPECT_TRUE(icon->window_proc(taskbar_created, 0, 0));
    icon->refresh();
    const std::vector<std::pair<unsigned, NotifyData>> want{
        {NIM_ADD, first}, {NIM_MODIFY, first}, {NIM_ADD, again}, {NIM_MODIFY, again}};
    EXPECT_EQ(record.sends, want);
    // The icon keeps the data of the latest send, not of the first.
    EXPECT_EQ(icon->notify_id(), again);
}

TEST_F(TrayNotifyData, IconRuleTakesOnlyAnExistingFile) {
    const std::string ico = file("favicon.ico");
    std::ofstream(ico) << "icon";
    // Its name ends like an icon's and the path exists, so a test for existence alone would accept
    // it.
    std::filesystem::create_directories(file("folder.ico"));
    struct Case {
        const char* what;
        std::string path;
        std::string want;
    };
    const Case cases[] = {
        {"existing file", ico, ico},
        {"missing file", file("missing.ico"), ""},
        {"a directory", file("folder.ico"), ""},
        {"empty path", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TrayRecord record;
        auto icon = recorded_icon(record, {}, c.path);
        icon->refresh_icon();
        // Stops here if nothing was sent, since the lines below index the list.
        ASSERT_EQ(record.sends.size(), 1u);
        // An unusable path does not cancel the send: it goes out with no icon file and the same
        // tip.
        EXPECT_EQ(record.sends[0].second.icon_file, c.want);
        EXPECT_EQ(record.sends[0].second.szTip, "Tessly");
    }
    // Loaded anew for each send: a file that appears later is taken.
    TrayRecord record;
    // The icon is made while the file is missing and stays the same object for both sends, so a
    // path checked once at construction would fail the second one.
    auto icon = recorded_icon(record, {}, file("late.ico"));
    icon->refresh_icon();
    std::ofstream(file("late.ico")) << "icon";
    icon->refresh_icon();
    EXPECT_EQ(record.sends.at(0).second.icon_file, "");
    EXPECT_EQ(record.sends.at(1).second.icon_file, file("late.ico"));
}

TEST(TrayQuit, PrintsSsDestroysTheWindowThenDeletesTheIconPostsQuitAndCallsOnQuit) {
    TrayRecord record;
    auto icon = recorded_icon(record, {{"主页", "", op()}});
    // Quitting destroys the window, so one is made first. Making it leaves no event: the list
    // below begins with destroy_window.
    icon->backend().create_window(*icon);
    ::testing::internal::CaptureStdout();
    // One option takes 5320, so the quit entry is 5321.
    EXPECT_TRUE(icon->window_proc(WM_COMMAND, 5321, 0));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "ss\n");
    const std::vector<std::string> want{"destroy_window", "notify_icon " + std::to_string(NIM_DELETE), "post_quit",
                                        "on_quit"};
    EXPECT_EQ(record.events, want);
    // The icon was never added here, so the delete is the sole send, and it goes out all the same.
    ASSERT_EQ(record.sends.size(), 1u);
    EXPECT_EQ(record.sends[0].second.uID, 0u);
}

}  // namespace
