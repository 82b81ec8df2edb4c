// The update check against a local HTTPS server with a certificate authority
// of its own: what is stored, what is posted, what the dialog shows and opens.
#include "dialogs/update_window.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>

#include "common/log.h"
#include "common/program_dir.h"
#include "common/relay_queue.h"
#include "dialogs/https_server.h"
#include "dialogs/wait.h"

namespace {

// Runs the update check against a local HTTPS server and compares what it leaves behind: the
// posted messages, the stored update.txt, the log and, with a window, the buttons shown and the
// addresses opened. The server and its certificates are made once for a whole suite, while each
// test has a program folder of its own holding the bundle and update.txt. The check tests call the
// check directly on the test's thread and read its results when it returns. The dialog tests build
// on the same fixture but must wait for a result and for the window to be gone. The address rules
// are also tested on plain strings, with no server.
std::string read_file(const std::string& path) {
    // One case puts a folder where update.txt belongs; it reads as empty here. A missing file
    // reads as empty too, because a stream that failed to open yields no characters.
    if (std::filesystem::is_directory(path)) return "";
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The texts a check posts on its queue, compared whole. They are not the dialog's labels, which
// are worded differently and checked separately.
const std::string kUpToDate = "不需更新";
const std::string kUpdateNeeded = "需要更新";
const std::string kNetworkError = "网络错误";

// Fixture for one check at a time. The dialog fixture derives from it and so inherits the server,
// the certificates and the program folder.
class UpdateCheck : public ::testing::Test {
protected:
    // GoogleTest calls this once for each suite, and the derived dialog suite inherits it. The
    // same static pointers are therefore filled twice in a full run, once for each of the two
    // suites.
    static void SetUpTestSuite() {
        pki_ = new TestPki;
        server_ = new HttpsFileServer(*pki_);
    }
    // Takes things down in the reverse order of creation, since the server was built from the
    // certificates. Clearing the pointers leaves nothing dangling before the next suite fills them
    // again.
    static void TearDownTestSuite() {
        delete server_;
        delete pki_;
        server_ = nullptr;
        pki_ = nullptr;
    }

    // The authority that signed the server's certificate becomes this test's bundle, so checks
    // succeed unless a test replaces it. A test may change cacert.pem freely, as the next one gets
    // a new folder and a new copy.
    void SetUp() override {
        copy_file(pki_->ca_pem, program_.file("cacert.pem"));
        set_program_dir(program_.str());
    }

    // All that one check leaves behind. An empty update_txt can mean an empty file, no file or a
    // folder in its place, so a test that must tell these apart looks at the disk itself.
    struct Outcome {
        std::vector<std::string> messages;
        UpdateInfo found;
        std::string update_txt;
        std::string log;
    };

    // One check as the dialog's thread runs it, here on the test's thread.
    // The bundle is the program folder's cacert.pem unless another is named.
    Outcome check(const std::string& host, long timeout_ms = 30000, std::optional<std::string> bundle = {}) {
        auto queue = std::make_shared<RelayQueue>();
        auto found = std::make_shared<UpdateInfo>();
        const std::string log_path = program_.file("check.log");
        // This call returns only when the check is over, so the queue can be drained right after
        // it without waiting. A bundle that is not given becomes the folder's cacert.pem, whereas
        // an empty string counts as given and is passed on as it is. "1.2" is the running version
        // that the served versions are compared with.
        UpdateWindow::update({host, program_.str(), timeout_ms, bundle.value_or(program_.file("cacert.pem"))}, "1.2",
                             make_file_logger(log_path), queue, found);
        Outcome out;
        while (auto m = queue->take()) out.messages.push_back(*m);
        out.found = *found;
        out.update_txt = read_file(program_.file("update.txt"));
        out.log = read_file(log_path);
        return out;
    }

    static TestPki* pki_;
    static HttpsFileServer* server_;
    TempDir program_;
};

TestPki* UpdateCheck::pki_ = nullptr;
HttpsFileServer* UpdateCheck::server_ = nullptr;

TEST_F(UpdateCheck, ReadsTheFirstLineOfWhatTheServerSends) {
    // The address in each body that should be accepted; it must come back in the result unchanged.
    const std::string page = "https://example.org/download";
    struct Case {
        const char* what;
        std::string body;
        int status;
        std::string want_message;
        std::string want_version;
        const char* want_log = "";  // in the log of a failed check
    };
    // An update is expected whenever the version text differs from "1.2", not just when it is
    // higher: 1.3, 1.1 and 1.2.0 all give it. The accepted bodies stand before the refused ones;
    // they expect an empty log, and all the checks of a test name the same log file.
    const Case cases[] = {
        {"same version",
         R"({"version": "1.2", "url": "https://example.org/download"})"
         "\n",
         200, kUpToDate, "1.2"},
        {"newer",
         R"({"version": "1.3", "url": "https://example.org/download"})"
         "\n",
         200, kUpdateNeeded, "1.3"},
        {"older", R"({"version": "1.1", "url": "https://example.org/download"})", 200, kUpdateNeeded, "1.1"},
        {"same number, other text",
         R"({"version": "1.2.0", "url": "https://example.org/download"})"
         "\n",
         200, kUpdateNeeded, "1.2.0"},
        {"further keys and lines",
         R"({"url": "https://example.org/download", "notes": ["a", 1], "version": "1.2"})"
         "\r\nnot json\n{}\n",
         200, kUpToDate, "1.2"},
        {"404 with an HTML page", "<html><body><h1>404 Not Found</h1></body></html>\n", 404, kNetworkError, "",
         "is not JSON"},
        {"first line not JSON", "version=1.3\nurl=https://example.org/\n", 200, kNetworkError, "", "is not JSON"},
        {"first line not UTF-8", "{\"version\": \"1.3 caf\xE9\", \"url\": \"https://example.org/download\"}\n", 200,
         kNetworkError, "", "is not UTF-8"},
        {"byte-order mark",
         "\xEF\xBB\xBF"
         R"({"version": "1.3", "url": "https://example.org/download"})"
         "\n",
         200, kNetworkError, "", "byte-order mark"},
        {"no url",
         R"({"version": "1.3"})"
         "\n",
         200, kNetworkError, "", "has no key 'url'"},
        {"no version",
         R"({"url": "https://example.org/download"})"
         "\n",
         200, kNetworkError, "", "has no key 'version'"},
        {"object over two lines", "{\"version\": \"1.3\",\n \"url\": \"https://example.org/download\"}\n", 200,
         kNetworkError, "", "is not JSON"},
        {"a list, not an object",
         R"(["1.3", "https://example.org/download"])"
         "\n",
         200, kNetworkError, "", "is not a JSON object"},
        {"version not text",
         R"({"version": 1.3, "url": "https://example.org/download"})"
         "\n",
         200, kNetworkError, "", "'version' in update.txt is not text"},
        {"file: address",
         R"({"version": "1.3", "url": "file:///usr/bin/xterm"})"
         "\n",
         200, kNetworkError, "", "not an http or https address"},
        {"address without scheme",
         R"({"version": "1.3", "url": "example.org/download"})"
         "\n",
         200, kNetworkError, "", "not an http or https address"},
        {"empty body", "", 200, kNetworkError, "", "is not JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The 404 case is expected to fail because its page is not JSON, as its log text shows,
        // and not because of the status.
        server_->serve(c.body, c.status, c.status == 200 ? "text/plain" : "text/html");
        const Outcome out = check(server_->host());
        // Comparing the whole list also catches a second message, not just a wrong one. It is
        // fatal because the later checks depend on which result was posted.
        ASSERT_EQ(out.messages, std::vector<std::string>{c.want_message});
        // The whole body is kept, whatever the status and whether it parses.
        EXPECT_EQ(out.update_txt, c.body);
        // A failure is logged at INFO level with its reason, while the posted message is the same
        // for each kind of failure. The log is thus the only place here that tells one cause from
        // another.
        if (c.want_message == kNetworkError) {
            EXPECT_NE(out.log.find(" - INFO: 检查更新失败: update check: "), std::string::npos) << out.log;
            EXPECT_NE(out.log.find(c.want_log), std::string::npos) << out.log;
        } else {
            EXPECT_EQ(out.found.version, c.want_version);
            EXPECT_EQ(out.found.url, page);
            EXPECT_EQ(out.log, "");
        }
    }
}

TEST_F(UpdateCheck, TrustsOnlyTheProgramsOwnBundle) {
    // The body is a valid one announcing a newer version and stays the same throughout, so a
    // network error below can come only from the choice of bundle.
    server_->serve(R"({"version": "1.3", "url": "https://example.org/download"})"
                   "\n");
    struct Case {
        const char* what;
        std::string bundle;  // empty: no cacert.pem at all
        const char* curl_says;
    };
    // Error 77 means that the bundle could not be loaded. With error 60 it was loaded, but the
    // server's certificate does not lead to an authority in it; the system's bundle ends there
    // too, as it does not know the test's own authority.
    const Case cases[] = {
        {"no cacert.pem", "", "(curl error 77)"},  // CURLE_SSL_CACERT_BADFILE
        {"a certificate from another authority", pki_->other_ca_pem,
         "(curl error 60)"},  // CURLE_PEER_FAILED_VERIFICATION
        {"the system's bundle", "/etc/ssl/certs/ca-certificates.crt", "(curl error 60)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what SetUp or the previous case left, so that the case without a bundle really
        // has none.
        std::filesystem::remove(program_.file("cacert.pem"));
        if (!c.bundle.empty()) {
            // Names the missing package on a machine without the system bundle, so that this is
            // not mistaken for a wrong result of the check.
            ASSERT_TRUE(std::filesystem::exists(c.bundle)) << c.bundle << " is missing (package ca-certificates)";
            copy_file(c.bundle, program_.file("cacert.pem"));
        }
        // A stale file from an earlier check is emptied before the request.
        std::ofstream(program_.file("update.txt")) << "old";
        const Outcome out = check(server_->host());
        EXPECT_EQ(out.messages, std::vector<std::string>{kNetworkError});
        EXPECT_EQ(out.update_txt, "");
        EXPECT_NE(out.log.find(" - INFO: 检查更新失败: update check: GET "), std::string::npos) << out.log;
        EXPECT_NE(out.log.find(c.curl_says), std::string::npos) << out.log;
    }
    // No bundle named: none is looked for elsewhere (in the data folder, which
    // the user's programs may write, least of all), and nothing is fetched.
    copy_file(pki_->ca_pem, program_.file("cacert.pem"));
    // The right bundle is back in the program folder, so only the empty path can make this check
    // fail. The 30000 repeats the default and is written out just to reach the third parameter.
    const Outcome out = check(server_->host(), 30000, "");
    EXPECT_EQ(out.messages, std::vector<std::string>{kNetworkError});
    EXPECT_NE(out.log.find("update check: no certificate bundle given"), std::string::npos) << out.log;
}

TEST_F(UpdateCheck, KeepsAtMostOneMebibyteAndNothingOfAFailedDownload) {
    const std::string line = R"({"version": "1.3", "url": "https://example.org/download"})"
                             "\n";
    // The valid line takes 58 bytes and is filled up with 1,048,518 more to exactly 1,048,576. The
    // filler comes after the line break, so the first line still parses and the size alone decides
    // the result.
    const std::string mebibyte = line + std::string((1 << 20) - line.size(), 'x');
    struct Case {
        const char* what;
        std::string body;
        std::string headers;  // after the content type
        std::string want_message;
        std::string want_stored;
        const char* want_log = "";  // in the log of a failed check
        int redirects = 0;          // before the body
        const char* redirect_scheme = "https";
        bool update_txt_is_a_folder = false;
    };
    // The two oversized bodies fail at different points: an announced length of 1,048,577 is
    // refused as too large, while an unannounced one fails when the received data is written. The
    // cut-off case sends a complete, valid first line of 58 bytes out of 100,000 announced, and
    // still nothing of it may be kept.
    const Case cases[] = {
        {"exactly 1 MiB", mebibyte, "", kUpdateNeeded, mebibyte},
        {"a byte more, length announced", mebibyte + "x", "\r\nContent-Length: " + std::to_string(mebibyte.size() + 1),
         kNetworkError, "", "(curl error 63)"},  // CURLE_FILESIZE_EXCEEDED
        {"a byte more, length not announced", mebibyte + "x", "", kNetworkError, "", "(curl error 23)"},  // write error
        {"cut off before the announced length", line, "\r\nContent-Length: 100000", kNetworkError, "",
         "(curl error 18)"},  // CURLE_PARTIAL_FILE
        {"five redirects: followed", line, "", kUpdateNeeded, line, "", 5},
        {"six redirects: too many", line, "", kNetworkError, "", "(curl error 47)", 6},    // CURLE_TOO_MANY_REDIRECTS
        {"a redirect to http", line, "", kNetworkError, "", "(curl error 1)", 1, "http"},  // unsupported protocol
        {"update.txt cannot be written", line, "", kNetworkError, "", "cannot write", 0, "https", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // remove_all clears a file as well as a folder, so the cases do not depend on their order.
        // The "old" text written below must be gone after every check, including those that fail.
        std::filesystem::remove_all(program_.file("update.txt"));
        if (c.update_txt_is_a_folder)
            std::filesystem::create_directory(program_.file("update.txt"));
        else
            std::ofstream(program_.file("update.txt")) << "old";
        // /update.txt -> /hop1 -> ... -> /body
        for (int i = 0; i < c.redirects; ++i)
            server_->redirect(i == 0 ? "update.txt" : "hop" + std::to_string(i),
                              std::string(c.redirect_scheme) + "://" + server_->host() + "/" +
                                  (i + 1 == c.redirects ? "body" : "hop" + std::to_string(i + 1)));
        // The body is served where the chain ends. With five redirects the path is update.txt,
        // hop1, hop2, hop3, hop4, body; with none it is update.txt itself. The extra headers begin
        // with a line break because they are appended to the content type and must start a header
        // line of their own.
        server_->serve(c.body, 200, "text/plain" + c.headers, c.redirects ? "body" : "update.txt");
        const Outcome out = check(server_->host());
        EXPECT_EQ(out.messages, std::vector<std::string>{c.want_message});
        // The sizes are compared separately so that a mismatch prints two numbers. The contents
        // are compared inside EXPECT_TRUE, which does not print up to a mebibyte of text when they
        // differ.
        EXPECT_EQ(out.update_txt.size(), c.want_stored.size());
        EXPECT_TRUE(out.update_txt == c.want_stored);
        if (c.want_message == kNetworkError) {
            EXPECT_NE(out.log.find(" - INFO: 检查更新失败: update check: "), std::string::npos) << out.log;
            EXPECT_NE(out.log.find(c.want_log), std::string::npos) << out.log;
        }
        // A folder in the place of update.txt must survive the check: it may be neither deleted
        // nor replaced by a file.
        EXPECT_EQ(std::filesystem::is_directory(program_.file("update.txt")), c.update_txt_is_a_folder);
    }
}

TEST_F(UpdateCheck, AServerThatNeverAnswersTimesOut) {
    SilentServer silent;
    // The limit is 300 ms in place of the default 30 seconds, so the test does not have to sit out
    // the full time.
    const Outcome out = check(silent.host(), 300);
    EXPECT_EQ(out.messages, std::vector<std::string>{kNetworkError});
    EXPECT_EQ(out.update_txt, "");
    EXPECT_NE(out.log.find("Timeout"), std::string::npos) << out.log;
}

TEST_F(UpdateCheck, NobodyListening) {
    // Here the connection itself fails. That has to end in the ordinary message as well; an
    // exception leaving the check would fail the test.
    const Outcome out = check("127.0.0.1:" + std::to_string(free_port()));
    EXPECT_EQ(out.messages, std::vector<std::string>{kNetworkError});
}

// The first line of update.txt, read without a server.
TEST(UpdateFile, TakesTheVersionAndAWebAddressFromTheFirstLine) {
    // A case either has a wanted result or is refused, and the error text is looked at only when
    // it is refused.
    struct Case {
        const char* what;
        std::string body;
        std::optional<UpdateInfo> want;  // nullopt: refused
        const char* error = "";          // part of the refusal
    };
    // The address is pasted into the JSON without escaping, so a case must not use quotes or
    // backslashes in it. An empty address gives a url key with an empty text, which differs from
    // having no url key.
    const auto line = [](const std::string& url) { return R"({"version": "1.3", "url": ")" + url + "\"}\n"; };
    const Case cases[] = {
        {"https", line("https://example.org/download"), UpdateInfo{"1.3", "https://example.org/download"}},
        {"http with a port", line("http://127.0.0.1:8443/x"), UpdateInfo{"1.3", "http://127.0.0.1:8443/x"}},
        {"scheme in capitals", line("HTTPS://example.org/"), UpdateInfo{"1.3", "HTTPS://example.org/"}},
        {"only the first line counts", line("https://example.org/") + "garbage\n",
         UpdateInfo{"1.3", "https://example.org/"}},
        {"https without a host", line("https:example.org"), std::nullopt, "not an http or https address"},
        {"https with an empty host", line("https:///download"), std::nullopt, "not an http or https address"},
        {"file:", line("file:///usr/bin/xterm"), std::nullopt, "not an http or https address"},
        {"another scheme", line("ftp://example.org/"), std::nullopt, "not an http or https address"},
        {"no scheme", line("example.org/download"), std::nullopt, "not an http or https address"},
        {"empty url", line(""), std::nullopt, "not an http or https address"},
        {"url not text", R"({"version": "1.3", "url": 7})", std::nullopt, "'url' in update.txt is not text"},
        {"nothing", "", std::nullopt, "is not JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.want) {
            const UpdateInfo info = parse_update_info(c.body);
            EXPECT_EQ(info.version, c.want->version);
            EXPECT_EQ(info.url, c.want->url);
        } else {
            // A try block instead of EXPECT_THROW, because the wording of the refusal is checked
            // too. ADD_FAILURE is reached only if nothing was thrown, and an exception of another
            // type is not caught here and fails the test.
            try {
                parse_update_info(c.body);
                ADD_FAILURE() << "accepted";
            } catch (const UpdateCheckError& e) {
                EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
            }
        }
    }
}

// The dialog: the label and buttons for each result, and what "更新" opens.
class UpdateDialog : public UpdateCheck {
protected:
    // Opens the window with a recorder in place of a browser. The recorder writes into this
    // fixture, so the window must not outlive the test. The QPointer turns null once the window is
    // destroyed, which is how the tests see that it has closed.
    QPointer<UpdateWindow> open(const std::string& host, long timeout_ms = 30000) {
        WindowOptions options;
        options.title = QStringLiteral("检查更新");
        options.height = 100;
        UpdateSettings settings;
        settings.host = host;
        settings.timeout_ms = timeout_ms;
        settings.open_url = [this](const QUrl& url) { opened_.push_back(url.toString().toStdString()); };
        return new UpdateWindow("1.2", program_.str(), make_file_logger(""), options, settings);
    }

    // The buttons exist only once there is a result, so the appearance of ok_button is the sign to
    // wait for. The function returns void because ASSERT_TRUE requires it.
    static void wait_for_result(UpdateWindow* w) {
        ASSERT_TRUE(wait_until([&] { return w->ok_button != nullptr; }));
    }

    // The addresses the dialog asked to open, in order. A test that opens several windows has to
    // clear it between them.
    std::vector<std::string> opened_;
};

TEST_F(UpdateDialog, ShowsEachResultWithItsButtons) {
    struct Case {
        const char* what;
        std::string body;
        QString label;
        QString ok_text;
        bool click_ok;
        std::vector<std::string> want_opened;
        const char* stored_url = nullptr;  // put in place of the checked one before the click
    };
    // Only the second case opens anything. Confirming "up to date" opens nothing although that
    // body carries an address too, and neither does cancelling when a newer version was found.
    const Case cases[] = {
        {"up to date, 确认",
         R"({"version": "1.2", "url": "https://example.org/a"})"
         "\n",
         "当前已经是最新版本",
         "确认",
         true,
         {}},
        {"newer, 更新",
         R"({"version": "1.3", "url": "https://example.org/a"})"
         "\n",
         "发现新版本：Tessly V1.3",
         "更新",
         true,
         {"https://example.org/a"}},
        {"newer, 取消",
         R"({"version": "1.3", "url": "https://example.org/a"})"
         "\n",
         "发现新版本：Tessly V1.3",
         "更新",
         false,
         {}},
        {"bad file, 确认", "<html></html>\n", "当前网络错误（请检查网络，关闭代理）", "确认", true, {}},
        {"newer, 更新, but a file: address stored",
         R"({"version": "1.3", "url": "https://example.org/a"})"
         "\n",
         "发现新版本：Tessly V1.3",
         "更新",
         true,
         {},
         "file:///usr/bin/xterm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        opened_.clear();
        server_->serve(c.body);
        QPointer<UpdateWindow> w = open(server_->host());
        // Nothing here runs the event loop between opening the window and these two checks, so
        // they see its state before wait_for_result lets it handle events.
        EXPECT_EQ(w->label->text(), QStringLiteral("正在检查更新中......"));
        EXPECT_EQ(w->ok_button, nullptr);  // no buttons before the result
        wait_for_result(w);
        EXPECT_EQ(w->label->text(), c.label);
        EXPECT_EQ(w->ok_button->text(), c.ok_text);
        EXPECT_EQ(w->cancel_button->text(), QStringLiteral("取消"));
        // "取消" stands rightmost.
        EXPECT_LT(w->ok_button->x(), w->cancel_button->x());
        // Replaces the address after the check has accepted it. The file: address must still not
        // be opened, so the click has to judge the address again and not rely on the earlier
        // check.
        if (c.stored_url) w->update_url = c.stored_url;
        QTest::mouseClick(c.click_ok ? w->ok_button : w->cancel_button, Qt::LeftButton);
        // Either button closes the window. Waiting until it is destroyed before comparing means
        // that anything it opened on its way out is counted as well.
        ASSERT_TRUE(wait_until([&] { return w.isNull(); }));
        EXPECT_EQ(opened_, c.want_opened);
    }
}

TEST_F(UpdateDialog, ShowsTheServersVersionAsPlainText) {
    // Markup from the server, with a local image, stays text: nothing bold,
    // no file read.
    const std::string version = "<b>9.9</b><img src=" + program_.file("cacert.pem") + ">";
    server_->serve(R"({"version": ")" + version + R"(", "url": "https://example.org/a"})" + "\n");
    QPointer<UpdateWindow> w = open(server_->host());
    wait_for_result(w);
    // Shown as far as it fits (the file name of the image may not).
    EXPECT_TRUE(w->label->text().startsWith(QStringLiteral("发现新版本：Tessly V<b>9.9</b>")))
        << w->label->text().toStdString();
    // A QLabel left on its automatic format would take text that looks like markup for rich text,
    // and would then show bold type and load the image.
    EXPECT_EQ(w->label->textFormat(), Qt::PlainText);
    w->close();
    ASSERT_TRUE(wait_until([&] { return w.isNull(); }));
}

TEST_F(UpdateDialog, AHugeVersionIsElidedAndTheResultIsReadFirst) {
    // Half a million characters keep the body well under the limit of 1,048,576 bytes, so the
    // check succeeds and the window really has to show this version.
    const std::string version(500'000, '9');
    server_->serve(R"({"version": ")" + version + R"(", "url": "https://example.org/a"})" + "\n");
    QPointer<UpdateWindow> w = open(server_->host());
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(w);
    EXPECT_EQ(window->role(), QAccessible::Dialog);
    EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("检查更新"));
    // Focus is given only within an active window, so this must come before the result for the
    // focus checks below to mean anything.
    QApplication::setActiveWindow(w);
    wait_for_result(w);
    // Lets events still pending after the result, such as those for layout and focus, be handled
    // before sizes and focus are read.
    QTest::qWait(0);
    const int screen_width = w->screen()->availableGeometry().width();
    EXPECT_LE(w->width(), screen_width);
    // The frame geometry includes the window's borders, hence the allowance of 2 * 8 = 16 pixels
    // over the width of the screen.
    EXPECT_LE(w->frameGeometry().width(), screen_width + 2 * 8);
    const QString shown = w->label->text();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("发现新版本：Tessly V999"))) << shown.left(80).toStdString();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.right(20).toStdString();
    // Measures the shown text in the label's own font: it must have been shortened to fit, not
    // merely clipped at the label's edge.
    EXPECT_LE(w->label->fontMetrics().horizontalAdvance(shown), w->label->width());
    // Both edges of each button are converted to window coordinates, so a button pushed out on
    // either side by the long text would be noticed.
    for (QPushButton* b : {w->ok_button, w->cancel_button}) {
        EXPECT_GE(b->mapTo(w, QPoint(0, 0)).x(), 0);
        EXPECT_LE(b->mapTo(w, QPoint(b->width(), 0)).x(), w->width());
    }
    // The result has the focus and its text is the label's accessible name;
    // Return presses "更新", Esc closes.
    EXPECT_EQ(QApplication::focusWidget(), w->label);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(w->label)->text(QAccessible::Name), shown);
    // The key goes to the label, which has the focus and no use for it, so it passes up to the
    // window. Closing this way must open nothing, though an update was found.
    QTest::keyClick(w->label, Qt::Key_Escape);
    ASSERT_TRUE(wait_until([&] { return w.isNull(); }));
    EXPECT_TRUE(opened_.empty());

    server_->serve(R"({"version": "1.3", "url": "https://example.org/a"})"
                   "\n");
    // A second window is needed because Esc has closed the previous one. Return is sent to
    // whatever holds the focus, as a user's key press would be, and must act as "更新" without the
    // button being focused.
    w = open(server_->host());
    QApplication::setActiveWindow(w);
    wait_for_result(w);
    QTest::qWait(0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(wait_until([&] { return w.isNull(); }));
    EXPECT_EQ(opened_, std::vector<std::string>{"https://example.org/a"});
}

TEST_F(UpdateDialog, ClosedWhileCheckingDropsTheResult) {
    SilentServer silent;
    // The silent server keeps the check waiting while the window is closed, and the limit of 300
    // ms ends it soon afterwards.
    QPointer<UpdateWindow> w = open(silent.host(), 300);
    // The queue has to be copied while the window still exists, as it cannot be reached through w
    // afterwards. This copy also keeps the queue alive, so the late message can be inspected.
    std::shared_ptr<RelayQueue> queue = w->queue;
    w->close();
    ASSERT_TRUE(wait_until([&] { return w.isNull(); }));
    // The check goes on and posts into a queue nobody reads any more.
    ASSERT_TRUE(wait_until([&] { return !queue->empty(); }));
    // Once the check has ended, nothing but this test holds the queue: no relay
    // survived the window to read it.
    ASSERT_TRUE(wait_until([&] { return queue.use_count() == 1; }));
    // The message is still there, so nobody took it after the window closed. Taking it out comes
    // after the waits above, the first of which needs the queue to hold something.
    EXPECT_EQ(*queue->take(), kNetworkError);
    EXPECT_TRUE(opened_.empty());
}

}  // namespace
