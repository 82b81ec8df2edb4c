/*
 * Two tables of command lines are run through read_command_line, and the action, the text and the
 * platform name it gives back are compared with what is expected. The first table covers the
 * options themselves: the program's own, the toolkit's, and the forms that are refused. The second
 * covers how the first word of the command line becomes the name in the usage text. Both pass the
 * whole word list, program name first, with "1.2" as the version.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(CommandLine, EachFormGetsItsActionAndText) {
    struct Case {
        std::vector<std::string> args;  // after the program's name
        CommandLine::Action want;
        const char* text;      // a piece of what is printed
        const char* platform;  // what -platform named
    };
    const Case cases[] = {
        {{}, CommandLine::run, "", ""},
        {{"--help"}, CommandLine::help, "Usage: Tessly [options]", ""},
        {{"-h"}, CommandLine::help, "--version", ""},
        {{"--version"}, CommandLine::version, "Tessly 1.2\n", ""},
        {{"-v"}, CommandLine::version, "Tessly 1.2\n", ""},
        // The toolkit's own options pass, in either spelling, with their values.
        {{"-platform", "offscreen"}, CommandLine::run, "", "offscreen"},
        {{"--platform=xcb", "-style", "fusion", "-reverse"}, CommandLine::run, "", "xcb"},
        {{"-stylesheet=a.qss", "-qwindowgeometry", "300x200"}, CommandLine::run, "", ""},
        // Everything else is refused with the reason and the usage.
        {{"--frobnicate"}, CommandLine::refused, "Unknown option 'frobnicate'", ""},
        {{"--version", "--help"}, CommandLine::refused, "go alone", ""},
        {{"--"}, CommandLine::refused, "'--'", ""},
        {{"--help=yes"}, CommandLine::refused, "Unexpected value after '--help'", ""},
        {{"--version=2"}, CommandLine::refused, "Unexpected value after '--version'", ""},
        {{"notes.txt"}, CommandLine::refused, "unexpected argument 'notes.txt'", ""},
        {{"-platform"}, CommandLine::refused, "Missing value after '-platform'", ""},
    };
    for (const Case& c : cases) {
        // The program's own path goes first, as in argv. Its last part, "Tessly", is the name the
        // usage line is expected to show.
        std::vector<std::string> args{"/opt/Tessly/Tessly"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string shown;
        for (const std::string& a : c.args) shown += a + " ";
        SCOPED_TRACE(shown);
        const CommandLine line = read_command_line(args, "1.2");
        EXPECT_EQ(line.action, c.want);
        // find with an empty piece returns 0, so a row with "" passes here whatever the text is;
        // that is why the run rows get a separate check that nothing is printed.
        EXPECT_NE(line.text.find(c.text), std::string::npos) << line.text;
        if (c.want == CommandLine::refused) {
            EXPECT_NE(line.text.find("Usage: Tessly [options]"), std::string::npos);
        }
        if (c.want == CommandLine::run) {
            EXPECT_EQ(line.text, "");
        }
        EXPECT_EQ(line.platform, c.platform);
    }
}

TEST(CommandLine, TheUsageNamesTheCommandAsItWasStarted) {
    struct Case {
        const char* first;  // the program's first word
        const char* usage;
    };
    const Case cases[] = {
        {"/usr/bin/tessly", "Usage: tessly [options]"},
        {"tessly", "Usage: tessly [options]"},
        {"/opt/Tessly/Tessly", "Usage: Tessly [options]"},
        {"C:\\Program Files\\Tessly\\Tessly.exe", "Usage: Tessly.exe [options]"},
        {"", "Usage: Tessly [options]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        // Help and a refusal both carry the usage text, so the name is checked on both ways to it.
        // An empty first word falls back to "Tessly".
        for (const char* option : {"--help", "--bogus"}) {
            const CommandLine line = read_command_line({c.first, option}, "1.2");
            EXPECT_NE(line.text.find(c.usage), std::string::npos) << line.text;
        }
    }
}
