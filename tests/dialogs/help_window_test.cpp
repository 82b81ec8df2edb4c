// The help viewer: loading on its own thread, the file dialog, and the files
// it must refuse without losing what it shows.
#include "dialogs/help_window.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "app/theme_style.h"
#include "common/program_dir.h"
#include "dialogs/help_text.h"
#include "dialogs/html_text_view.h"
#include "dialogs/wait.h"
#include "support/temp_dir.h"

namespace {

// Each test gets a folder of its own and writes real files into it, so the window under test
// reads, decodes and renders them by its normal path.
class HelpViewer : public ::testing::Test {
protected:
    // Set before a test opens any window, so the program folder is the test's own.
    void SetUp() override { set_program_dir(dir_.str()); }

    // Binary mode keeps the bytes as given, which the line-end and encoding cases rely on. The
    // unnamed stream closes at the end of its statement, so the file is complete when its path is
    // returned.
    QString write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_.file(name), std::ios::binary) << bytes;
        return QString::fromStdString(dir_.file(name));
    }

    // The constructor starts a load of its own, so a test that needs the document waits for it.
    // The QPointer turns null if the window goes away.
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
        // The loader hands its results to the GUI thread, so this thread has to keep its event
        // loop running through wait_until. Joining at once would leave the two waiting for each
        // other.
        std::thread t([&] {
            HelpWindow::init_file(w, path);
            done = true;
        });
        // Joining a loader that never ends would hang the whole run, and destroying a thread that
        // is still joinable ends the program. So it is joined or detached first, and the
        // assertion, which returns on failure, comes last.
        const bool finished = wait_until([&] { return done.load(); });
        if (finished)
            t.join();
        else
            t.detach();
        ASSERT_TRUE(finished);
    }

    TempDir dir_;
};

// Checks the first load, which the window starts by itself, then that typing can't change the page
// and which links are passed on.
TEST_F(HelpViewer, ShowsTheHelpFileReadOnly) {
    const QString path =
        write("introduction.md", "# 使用说明\r\n\r\n第一段 *强调*，[主页](https://example.org/)。\r\n");
    QPointer<HelpWindow> w = open(path);
    ASSERT_TRUE(wait_until([&] { return w->HtmlView->toPlainText().contains(QStringLiteral("第一段")); }));
    EXPECT_EQ(w->filename->text(), path);
    EXPECT_TRUE(w->HtmlView->toHtml().contains(QStringLiteral("使用说明")));
    EXPECT_FALSE(w->HtmlView->toPlainText().contains('#'));  // rendered, not shown as source

    const QString before = w->HtmlView->toPlainText();
    // Keys are sent as well as the read-only flag being read, so the behaviour is tested and not
    // just the setting.
    QTest::keyClicks(w->HtmlView, "typed");
    EXPECT_EQ(w->HtmlView->toPlainText(), before);
    EXPECT_TRUE(w->HtmlView->isReadOnly());

    // Web links go to the browser; other schemes go nowhere.
    std::vector<QUrl> opened;
    // Takes the place of the browser and records what would have been opened. The signal is
    // emitted directly, so no link has to be found and clicked on the page.
    w->HtmlView->open_link = [&](const QUrl& url) { opened.push_back(url); };
    emit w->HtmlView->anchorClicked(QUrl("https://example.org/"));
    emit w->HtmlView->anchorClicked(QUrl("file:///usr/bin/xterm"));
    emit w->HtmlView->anchorClicked(QUrl("https:example.org"));  // no host: no page
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl("https://example.org/")});
    // A click must not make the view itself follow the link and lose the help text.
    EXPECT_EQ(w->HtmlView->toPlainText(), before);
    w->close();
}

// A screen smaller than the window (a large scale on a small screen): the
// window is moved and shrunk to lie wholly inside the work area, with room
// for a title bar above it.
TEST_F(HelpViewer, OpensWhollyInsideTheWorkAreaOfASmallerScreen) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    WindowOptions options;
    options.title = QStringLiteral("使用说明");
    options.width = area.width() + 200;
    options.height = area.height() + 100;
    QPointer<HelpWindow> w = new HelpWindow(write("introduction.md", "# 使用说明\n"), options);
    EXPECT_TRUE(area.contains(w->geometry()))
        << "at " << w->x() << "," << w->y() << " " << w->width() << "x" << w->height();
    EXPECT_GT(w->y(), area.y());  // the title bar's room
    w->close();
}

TEST_F(HelpViewer, AMissingFileSaysSoAndChooseFileStillWorks) {
    const QString missing = QString::fromStdString(dir_.file("introduction.md"));
    QPointer<HelpWindow> w = open(missing);
    testing::internal::CaptureStderr();
    // The window has already begun a load of its own on opening. This second one has ended when
    // the call returns, so its report is in the captured output by the time that is read.
    load_on_thread(w, missing);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cannot open"), std::string::npos) << err;
    EXPECT_EQ(w->filename->text(), missing);
    EXPECT_TRUE(w->HtmlView->toPlainText().startsWith(QStringLiteral("无法显示")))
        << w->HtmlView->toPlainText().toStdString();

    // Cancelling the file dialog changes nothing; a chosen file shows normally.
    QString answer;
    // The lambda holds answer by reference, so the second open_file() sees the path assigned after
    // the first. No real dialog appears.
    w->choose_file = [&](QWidget*) { return answer; };
    w->open_file();
    EXPECT_EQ(w->filename->text(), missing);
    answer = write("other.md", "Another *document*.\n");
    // open_file() finishes its work before it returns, so the checks follow without a wait.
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
    // Compared whole: a check with contains would miss list items of the first document left above
    // or below the new text.
    EXPECT_EQ(w->HtmlView->toPlainText().trimmed(), "second document");
    w->close();
}

// Takes each file through both ways of loading. A refused file must show its path and the reason
// in place of the old text, and log a report; the others must show exactly their content.
TEST_F(HelpViewer, FilesThatCannotBeShownGiveAMessageInPlaceOfTheDocument) {
    const QString good = write("good.md", "good text\n");
    // Builds UTF-16 by hand: the byte-order mark, then each 16-bit unit split into two bytes. For
    // 使, U+4F7F, that gives 7F 4F with the little end first and 4F 7F with the big end first.
    const auto utf16 = [](const char* text, bool little) {
        std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
        for (char16_t u : QString::fromUtf8(text).toStdU16String()) {
            const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
            bytes += little ? std::string{lo, hi} : std::string{hi, lo};
        }
        return bytes;
    };
    const std::string big = dir_.file("big.md");
    // Grows an empty file to one byte over the limit without writing the content, so the case
    // needs no large buffer in the test.
    std::filesystem::resize_file(write("big.md", "").toStdString(), kMaxHelpFileBytes + 1);
    struct Case {
        const char* what;
        QString path;
        QString shows;  // the view's text: the document, or the start of the message
        bool refused;
    };
    // In the cut case the text ends in the bytes 3D D8, which with the little end first are the
    // unit D83D, the first half of a surrogate pair with no second half behind it.
    const Case cases[] = {
        {"GBK", write("gbk.md", "\xCA\xB9\xD3\xC3\xCB\xB5\xC3\xF7\n"), "UTF-8", true},
        {"Latin-1", write("latin.md", "caf\xE9 au lait\n"), "UTF-8", true},
        {"UTF-16 with its mark, little end first", write("le.md", utf16("使用 *说明*\n", true)), "使用 说明", false},
        {"UTF-16 with its mark, big end first", write("be.md", utf16("使用 *说明*\n", false)), "使用 说明", false},
        {"UTF-16 cut in a pair", write("cut.md", utf16("a", true) + "\x3D\xD8"), "UTF-16", true},
        {"UTF-8 with its mark", write("bom.md", "\xEF\xBB\xBF使用说明\n"), "使用说明", false},
        {"0 bytes: an empty document", write("empty.md", ""), "", false},
        {"a folder", QString::fromStdString(dir_.str()), "文件夹", true},
        {"larger than the limit", QString::fromStdString(big), "文件太大", true},
        {"missing", QString::fromStdString(dir_.file("missing.md")), "无法打开", true},
    };
    QPointer<HelpWindow> w = open(good);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The initial load runs on a thread and the choice of a file on the GUI thread; both must
        // treat the same file alike.
        for (bool on_thread : {true, false}) {
            SCOPED_TRACE(on_thread ? "initial load" : "选择文件");
            // Puts a known document back before each try. Otherwise a load that did nothing could
            // pass on the text the previous one left.
            load_on_thread(w, good);
            ASSERT_EQ(w->HtmlView->toPlainText().trimmed(), "good text");
            testing::internal::CaptureStderr();
            if (on_thread) {
                load_on_thread(w, c.path);
            } else {
                w->choose_file = [&](QWidget*) { return c.path; };
                w->open_file();
            }
            const std::string err = testing::internal::GetCapturedStderr();
            // The path field follows the choice even when the file is refused, so it agrees with
            // the message below it.
            EXPECT_EQ(w->filename->text(), c.path);
            const QString shown = w->HtmlView->toPlainText().trimmed();
            if (c.refused) {
                EXPECT_TRUE(shown.startsWith(QStringLiteral("无法显示 ") + c.path)) << shown.toStdString();
                EXPECT_TRUE(shown.contains(c.shows)) << shown.toStdString();
                EXPECT_FALSE(err.empty());  // logged too
            } else {
                // An exact match, so a byte-order mark that slipped into the text would fail it;
                // trimmed() takes off white space only.
                EXPECT_EQ(shown, c.shows);
            }
        }
    }
    w->close();
}

// One window lives through all the themes, so this tests the update of a page already shown, not
// just how it looks when first built.
TEST_F(HelpViewer, ThePageFollowsTheThemeReadablyInEveryTheme) {
    ThemeStyle style;
    QPointer<HelpWindow> w = open(write("introduction.md", "# 标题\n\n正文文字，[链接](https://example.org/)。\n"));
    ASSERT_TRUE(wait_until([&] { return w->HtmlView->toPlainText().contains(QStringLiteral("正文")); }));
    // The window stays open while the theme changes under it, as in the program.
    for (const QString& name : ThemeStyle::theme_names()) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(style.theme_use(name));
        // Gives the window a turn of the event loop to react to the new palette before its colours
        // are read.
        QTest::qWait(0);
        HtmlTextView* v = w->HtmlView;
        const QColor base = QApplication::palette().color(QPalette::Base);
        EXPECT_EQ(v->palette().color(QPalette::Base), base);
        EXPECT_EQ(v->palette().color(QPalette::Text), QApplication::palette().color(QPalette::Text));
        EXPECT_GE(contrast_ratio(v->palette().color(QPalette::Text), base), 4.5);

        // As drawn: the page is the theme's, and its text stands out from it.
        const QImage shot = v->viewport()->grab().toImage();
        ASSERT_FALSE(shot.isNull());
        // The document is two short paragraphs at the top, so a pixel near the lower right corner
        // shows bare page.
        EXPECT_EQ(QColor(shot.pixel(shot.width() - 2, shot.height() - 2)), base);
        double strongest = 1;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                strongest = std::max(strongest, contrast_ratio(shot.pixel(x, y), base));
        EXPECT_GE(strongest, 4.5);

        // The link as the document holds it.
        std::optional<QColor> link;
        for (QTextBlock b = v->document()->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().isAnchor()) link = it.fragment().charFormat().foreground().color();
        ASSERT_TRUE(link.has_value());
        EXPECT_GE(contrast_ratio(*link, base), 4.5)
            << link->name().toStdString() << " on " << base.name().toStdString();
    }
    w->close();
}

TEST_F(HelpViewer, AFileOfSomeMegabytes) {
    std::string text;
    // Counts bytes, not sections, so the text passes four million bytes however long a section is.
    for (int i = 0; text.size() < 4'000'000; ++i)
        text += "## 第 " + std::to_string(i) + " 节\n\n这是一段用来测试的文字，带有 **粗体** 和 `代码`。\n\n";
    text += "the last line\n";
    QPointer<HelpWindow> w = open(write("big.md", text));
    // The longer limit allows for rendering a text this size. The wait ends as soon as the
    // document has any content, and the text is read at once, so the page has to arrive in one
    // piece.
    ASSERT_TRUE(wait_until([&] { return !w->HtmlView->document()->isEmpty(); }, 300000));
    const QString shown = w->HtmlView->toPlainText();
    // The first heading and the last line together show that neither end was cut off.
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
        // The window's own load has to end first, so that the loader started below is the only one
        // at work when the window goes.
        ASSERT_TRUE(wait_until([&] { return w->HtmlView->toPlainText().trimmed() == "first"; }));
        const std::string pipe = dir_.file("pipe.md");
        // Both cases use the same name, and mkfifo fails if the pipe of the case before is still
        // there.
        std::filesystem::remove(pipe);
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

        std::atomic<bool> done = false;
        // Takes its own copy of the QPointer, which reads as null once the window is destroyed on
        // the GUI thread.
        std::thread loader([w, pipe, &done] {
            HelpWindow::init_file(w, QString::fromStdString(pipe));
            done = true;
        });
        if (!c.path_shown_first) delete w.data();
        // Writing only opens once the loader has opened the pipe for reading.
        int fd = -1;
        // A non-blocking open for writing fails as long as nobody has the pipe open for reading,
        // so it can be retried while events run. A blocking one would stop this thread, which the
        // loader may need.
        const bool opened = wait_until([&] { return (fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; });
        if (c.path_shown_first && opened) {
            // The path arriving shows that the loader is past its first hand-over. It is now
            // waiting for text that hasn't been written, so deleting the window here falls between
            // the two.
            EXPECT_TRUE(wait_until([&] { return w->filename->text() == QString::fromStdString(pipe); }));
            delete w.data();
        }
        if (opened) {
            const std::string text = "second\n";
            // Written once the window is gone, in both cases. Closing the pipe afterwards gives
            // the loader its end of file, without which it would go on reading.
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
        // Checked after the thread has been joined or detached, because a failing assertion leaves
        // the test at once.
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
    // The search runs on the text a reader would see, so a pipe inside a tag or an attribute
    // doesn't count.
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
    // Only the bytes in view count, whatever follows them in memory.
    EXPECT_FALSE(is_utf8(std::string_view("\xE4\xBD\xA0", 2))) << "cut short inside a longer buffer";
    TempDir dir;
    std::ofstream(dir.file("f.md"), std::ios::binary) << "a\r\nb\rc\n";
    TextFile file(dir.file("f.md"));
    EXPECT_EQ(file.read_all(), "a\nb\nc\n");
    EXPECT_THROW(TextFile(dir.file("missing.md")), HelpFileError);
    EXPECT_THROW(TextFile(dir.str()), HelpFileError);
}

}  // namespace
