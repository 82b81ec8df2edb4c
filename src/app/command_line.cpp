#include "app/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>
#include <algorithm>

namespace {

// What QGuiApplication, QApplication and the xcb platform take from the
// command line themselves, with their values; accepted here so that they still
// reach the toolkit. They are spelt with one dash or two.
const char* const kToolkitValueOptions[] = {
    "platform",
    "platformpluginpath",
    "platformtheme",
    "plugin",
    "qwindowgeometry",
    "geometry",
    "qwindowtitle",
    "title",
    "qwindowicon",
    "icon",
    "session",
    "style",
    "stylesheet",
    "display",
    "name",
    "visual",
    "im",
};
// These take no value, so the word after one of them is parsed on its own.
const char* const kToolkitFlags[] = {
    "reverse", "widgetcount", "nograb", "dograb", "sync", "testability", "ncols", "cmap",
};

// The command as it was started: the file name of the program's first word
// ("tessly" installed, "Tessly" or "Tessly.exe" from a folder), either
// separator; "Tessly" when there is none.
QString command_name(const QStringList& words) {
    const QString first = words.isEmpty() ? QString() : words.first();
    const QString name =
        first.mid(std::max(first.lastIndexOf(QLatin1Char('/')), first.lastIndexOf(QLatin1Char('\\'))) + 1);
    return name.isEmpty() ? QStringLiteral("Tessly") : name;
}

}  // namespace

CommandLine read_command_line(const std::vector<std::string>& args, const std::string& version) {
    QCommandLineParser parser;
    // "-platform xcb" is one word, as the toolkit spells its options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Tessly %1: a desktop countdown board.").arg(QString::fromStdString(version)));
    const QCommandLineOption help_option({QStringLiteral("h"), QStringLiteral("help")},
                                         QStringLiteral("Displays this help and exits."));
    const QCommandLineOption version_option({QStringLiteral("v"), QStringLiteral("version")},
                                            QStringLiteral("Displays the version and exits."));
    parser.addOption(help_option);
    parser.addOption(version_option);
    for (const char* name : kToolkitValueOptions) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : kToolkitFlags) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    QStringList words;
    for (const std::string& arg : args) words << QString::fromStdString(arg);
    const QString usage = parser.helpText().replace(QStringLiteral("<executable_name>"), command_name(words));

    CommandLine result;
    const auto refuse = [&](const QString& why) {
        result.action = CommandLine::refused;
        result.text = ("Tessly: " + why + "\n\n" + usage).toStdString();
        return result;
    };
    if (!parser.parse(words)) return refuse(parser.errorText());
    // Tessly takes no file or other argument, and "--" would only introduce one.
    if (words.mid(1).contains(QStringLiteral("--"))) return refuse(QStringLiteral("'--' takes nothing here."));
    if (!parser.positionalArguments().isEmpty())
        return refuse(QStringLiteral("unexpected argument '%1'.").arg(parser.positionalArguments().first()));
    const bool wants_help = parser.isSet(help_option);
    const bool wants_version = parser.isSet(version_option);
    if (wants_help && wants_version) return refuse(QStringLiteral("--help and --version go alone."));
    if (wants_help) {
        result.action = CommandLine::help;
        result.text = usage.toStdString();
    } else if (wants_version) {
        result.action = CommandLine::version;
        result.text = "Tessly " + version + "\n";
    }
    result.platform = parser.value(QStringLiteral("platform")).toStdString();
    return result;
}
