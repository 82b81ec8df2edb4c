// The help viewer: loading on its own thread, the file dialog, and the files
// it must refuse without losing what it shows.
#include "dialogs/help_window.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTextDocument>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "common/program_dir.h"
#include "dialogs/help_text.h"
#include "dialogs/html_text_view.h"
#include "dialogs/wait.h"
#include "support/temp_dir.h"

namespace {

class HelpViewer : public ::testing::Test {
protected:
    void SetUp() override { set_program_dir(dir_.str()); }

    QString write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_.file(name), std::ios::binary) << bytes;
        return QString::fromStdString(dir_.file(name));
    }

    QPointer<HelpWindow> open(const QString& path) {
        WindowOptions options;
        options.title = QStringLiteral("使用说明");
        options.width = 1000;
        options.height = 600;
        return new HelpWindow(path, options);
    }

    // Runs the initial load again, to its end, with the GUI thread serving it.
    static void load_on_thread(HelpWindow* w, const QString& path) {
        std::atomic<bool> done = false;
        std::thread t([&] {
            HelpWindow::init_file(w, path);
            done = true;
        });
        const bool finished = wait_until([&] { return done.load(); });
        if (finished)
            t.join();
        else
            t.detach();
        ASSERT_TRUE(finished);
    }

    TempDir dir_;
};

TEST_F(HelpViewer, ShowsTheHelpFileReadOnly) {
    const QString path =
        write("introduction.md", "# 使用说明\r\n\r\n第一段 *强调*，[主页](https://example.org/)。\r\n");
    QPointer<HelpWindow> w = open(path);
    ASSERT_TRUE(wait_until([&] { return w->HtmlView->toPlainText().contains(QStringLiteral("第一段")); }));
    EXPECT_EQ(w->filename->text(), path);
    EXPECT_TRUE(w->HtmlView->toHtml().contains(QStringLiteral("使用说明")));
    EXPECT_FALSE(w->HtmlView->toPlainText().contains('#'));  // rendered, not shown as source

    const QString before = w->HtmlView->toPlainText();
    QTest::keyClicks(w->HtmlView, "typed");
    EXPECT_EQ(w->HtmlView->toPlainText(), before);
    EXPECT_TRUE(w->HtmlView->isReadOnly());

    // Web links go to the browser; other schemes go nowhere.
    std::vector<QUrl> opened;
    w->HtmlView->open_link = [&](const QUrl& url) { opened.push_back(url); };
    emit w->HtmlView->anchorClicked(QUrl("https://example.org/"));
    emit w->HtmlView->anchorClicked(QUrl("file:///usr/bin/xterm"));
    emit w->HtmlView->anchorClicked(QUrl("https:example.org"));  // no host: no page
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl("https://example.org/")});
    EXPECT_EQ(w->HtmlView->toPlainText(), before);
    w->close();
}

TEST_F(HelpViewer, AMissingFileLeavesBothEmptyAndChooseFileStillWorks) {
    const QString missing = QString::fromStdString(dir_.file("introduction.md"));
    QPointer<HelpWindow> w = open(missing);
    testing::internal::CaptureStderr();
    load_on_thread(w, missing);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cannot open"), std::string::npos) << err;
    EXPECT_EQ(w->filename->text(), "");
    EXPECT_EQ(w->HtmlView->toPlainText(), "");

    // Cancelling the file dialog changes nothing; a chosen file shows normally.
    QString answer;
    w->choose_file = [&](QWidget*) { return answer; };
    w->open_file();
    EXPECT_EQ(w->filename->text(), "");
    answer = write("other.md", "Another *document*.\n");
    w->open_file();
    EXPECT_EQ(w->filename->text(), answer);
    EXPECT_EQ(w->HtmlView->toPlainText().trimmed(), "Another document.");
    w->close();
}

TEST_F(HelpViewer, AnotherDocumentReplacesTheWholeView) {
    QPointer<HelpWindow> w = open(write("first.md", "- apple\n- pear\n\nfirst document\n"));
    ASSERT_TRUE(wait_until([&] { return w->HtmlView->toPlainText().contains("first document"); }));
    const QString second = write("second.md", "second document\n");
    w->choose_file = [&](QWidget*) { return second; };
    w->open_file();
    EXPECT_EQ(w->filename->text(), second);
    EXPECT_EQ(w->HtmlView->toPlainText().trimmed(), "second document");
    w->close();
}

TEST_F(HelpViewer, AFileThatIsNotUtf8KeepsTheViewAndShowsItsPath) {
    const QString good = write("good.md", "good text\n");
    const QString bad = write("bad.md", "caf\xE9 au lait\n");  // Latin-1
    QPointer<HelpWindow> w = open(good);
    ASSERT_TRUE(wait_until([&] { return w->HtmlView->toPlainText().contains("good text"); }));

    testing::internal::CaptureStderr();
    load_on_thread(w, bad);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("not UTF-8"), std::string::npos) << err;
    EXPECT_EQ(w->filename->text(), bad);  // shown before the read
    EXPECT_EQ(w->HtmlView->toPlainText().trimmed(), "good text");

    // The same through "选择文件" on the GUI thread.
    w->choose_file = [&](QWidget*) { return bad; };
    testing::internal::CaptureStderr();
    w->open_file();
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("not UTF-8"), std::string::npos) << err;
    EXPECT_EQ(w->HtmlView->toPlainText().trimmed(), "good text");
    w->close();
}

TEST_F(HelpViewer, AFileOfSomeMegabytes) {
    std::string text;
    for (int i = 0; text.size() < 4'000'000; ++i)
        text += "## 第 " + std::to_string(i) + " 节\n\n这是一段用来测试的文字，带有 **粗体** 和 `代码`。\n\n";
    text += "the last line\n";
    QPointer<HelpWindow> w = open(write("big.md", text));
    ASSERT_TRUE(wait_until([&] { return !w->HtmlView->document()->isEmpty(); }, 300000));
    const QString shown = w->HtmlView->toPlainText();
    EXPECT_TRUE(shown.trimmed().endsWith("the last line"));
    EXPECT_TRUE(shown.startsWith(QStringLiteral("第 0 节")));
    w->close();
}

TEST_F(HelpViewer, AWindowClosedWhileItsFileLoadsIsLeftAlone) {
    // The file is a pipe, so the test decides when the loader may go on: it
    // opens the pipe, hands over the path, then waits for the text. The window
    // goes at one of those points; neither hand-over may reach it.
    struct Case {
        const char* what;
        bool path_shown_first;
    };
    const Case cases[] = {
        {"before the path is shown", false},
        {"between the path and the document", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QPointer<HelpWindow> w = open(write("first.md", "first\n"));
        ASSERT_TRUE(wait_until([&] { return w->HtmlView->toPlainText().trimmed() == "first"; }));
        const std::string pipe = dir_.file("pipe.md");
        std::filesystem::remove(pipe);
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

        std::atomic<bool> done = false;
        std::thread loader([w, pipe, &done] {
            HelpWindow::init_file(w, QString::fromStdString(pipe));
            done = true;
        });
        if (!c.path_shown_first) delete w.data();
        // Writing only opens once the loader has opened the pipe for reading.
        int fd = -1;
        const bool opened = wait_until([&] { return (fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; });
        if (c.path_shown_first && opened) {
            EXPECT_TRUE(wait_until([&] { return w->filename->text() == QString::fromStdString(pipe); }));
            delete w.data();
        }
        if (opened) {
            const std::string text = "second\n";
            EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
            ::close(fd);
        }
        // The loader ends having delivered nothing (a delivery to the dead
        // window is a use after free, which the sanitizer build reports).
        const bool finished = opened && wait_until([&] { return done.load(); });
        if (finished)
            loader.join();
        else
            loader.detach();
        ASSERT_TRUE(opened) << "the loader never opened the file";
        ASSERT_TRUE(finished) << "the loader never ended";
        EXPECT_TRUE(w.isNull());
    }
    // The viewer still works after all that.
    QPointer<HelpWindow> w = open(write("introduction.md", "text\n"));
    ASSERT_TRUE(wait_until([&] { return w->HtmlView->toPlainText().trimmed() == "text"; }));
    w->close();
}

TEST(HelpText, TheShippedHelpRendersWithoutRawMarkup) {
    // No Markdown extensions are on, so a table would come out as a line of
    // pipes; the help text must keep to what renders.
    const std::string html = markdown_to_html(TextFile(TESSLY_SHIPPED_HELP).read_all());
    EXPECT_NE(html.find("<h2>两种计时模式</h2>"), std::string::npos);
    QTextDocument doc;
    doc.setHtml(QString::fromStdString(html));
    const QString text = doc.toPlainText();
    EXPECT_FALSE(text.contains('|')) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("---"))) << text.toStdString();
}

TEST(HelpText, ReadsUniversalLineEndsAndRefusesBadUtf8) {
    struct Case {
        const char* what;
        std::string bytes;
        bool utf8;
    };
    const Case cases[] = {
        {"ascii", "abc", true},
        {"chinese", "使用说明", true},
        {"four bytes", "\xF0\x9F\x98\x80", true},
        {"latin-1", "caf\xE9", false},
        {"overlong slash", "\xC0\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"cut short", "\xE4\xBD", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(is_utf8(c.bytes), c.utf8);
    }
    TempDir dir;
    std::ofstream(dir.file("f.md"), std::ios::binary) << "a\r\nb\rc\n";
    TextFile file(dir.file("f.md"));
    EXPECT_EQ(file.read_all(), "a\nb\nc\n");
    EXPECT_THROW(TextFile(dir.file("missing.md")), HelpFileError);
    EXPECT_THROW(TextFile(dir.str()), HelpFileError);
}

}  // namespace
