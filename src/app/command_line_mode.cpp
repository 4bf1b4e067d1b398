/*
 * Runs the program without its window when an option asks for it. isCommandLineRun decides from
 * the raw argv, before any application object exists. runCommandLine then parses
 * QCoreApplication's arguments, allows exactly one option, and dispatches it to help, version or
 * one of three favourites file operations. Each file operation prepares the installed folders,
 * opens the favourites database at the program's paths and reports a count on standard output. The
 * exit status is 0 on success, 2 for a usage error and 1 when an operation raises.
 */
#include "app/command_line_mode.h"

#include "app/xdg_folders.h"
#include "core/favourites_backup.h"
#include "core/price_history.h"
#include "core/program_paths.h"
#include "platform/favourites_db.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <exception>
#include <iostream>
#include <string>
#include <string_view>

namespace quenbo {

namespace {

// Prefixes every error line and the version line.
constexpr const char *kProgram = "quenbo";

void printHelp(const ProgramPaths &paths)
{
    std::cout << "Usage: quenbo [OPTION]\n"
                 "A shopping guide for the Taobao affiliate marketplace: browse its categories,\n"
                 "search items, see their cash-back and keep favourites.\n"
                 "Without an option, opens the window.\n"
                 "\n"
                 "  --export-favourites FILE  write every favourite to FILE as CSV (UTF-8)\n"
                 "  --import-favourites FILE  add the favourites of a CSV file not stored yet\n"
                 "  --export-price-history FILE\n"
                 "                            write the favourites' price history to FILE as CSV\n"
                 "                            (id, time, price, final price, 30-day sales)\n"
                 "  -h, --help                show this help and the files the program uses\n"
                 "  -v, --version             show the version and the files the program uses\n"
                 "\n"
              << DescribeProgramPaths(paths);
}

void printVersion(const ProgramPaths &paths)
{
    // The version comes from the application object, so main must have set it before this runs.
    std::cout << kProgram << ' ' << QCoreApplication::applicationVersion().toStdString() << '\n'
              << DescribeProgramPaths(paths);
}

int exportFavourites(const ProgramPaths &paths, const std::string &file)
{
    // An installed program makes its database on its first run, also when that run is an
    // export: a fresh installation then writes a backup without favourites.
    PrepareInstalledFolders(paths);
    FavouritesDb db(paths.databaseFile);
    const std::size_t count = ExportFavourites(db, file);
    std::cout << "已将 " << count << " 条收藏写入 " << file << '\n';
    return 0;
}

int importFavourites(const ProgramPaths &paths, const std::string &file)
{
    PrepareInstalledFolders(paths);
    FavouritesDb db(paths.databaseFile);
    const FavouritesImport counts = ImportFavourites(db, file);
    std::cout << "已添加 " << counts.added << " 条收藏，" << counts.alreadyThere << " 条已经存在\n";
    return 0;
}

int exportPriceHistory(const ProgramPaths &paths, const std::string &file)
{
    PrepareInstalledFolders(paths);
    FavouritesDb db(paths.databaseFile);
    const std::size_t count = ExportPriceHistory(db, file);
    std::cout << "已将 " << count << " 条价格记录写入 " << file << '\n';
    return 0;
}

}  // namespace

// Any one recognised option anywhere in argv sends the whole run to the command line, even with
// other arguments beside it; runCommandLine then refuses those extra arguments as usage errors.
bool isCommandLineRun(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // Matches on the part before any '=', so "--export-favourites=out.csv" counts as well as
        // "--export-favourites out.csv". Without '=', find returns npos and substr keeps the whole
        // argument.
        const std::string_view name = argument.substr(0, argument.find('='));
        for (const std::string_view option :
             {"-h", "--help", "-v", "--version", "--export-favourites", "--import-favourites",
              "--export-price-history"})
            if (name == option)
                return true;
    }
    return false;
}

int runCommandLine()
{
    QCommandLineParser parser;
    // The descriptions stay empty because printHelp writes its own text and the parser's help text
    // is never used.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QString());
    const QCommandLineOption exportOption(QStringLiteral("export-favourites"), QString(),
                                          QStringLiteral("FILE"));
    const QCommandLineOption importOption(QStringLiteral("import-favourites"), QString(),
                                          QStringLiteral("FILE"));
    const QCommandLineOption historyOption(QStringLiteral("export-price-history"), QString(),
                                           QStringLiteral("FILE"));
    parser.addOptions({help, version, exportOption, importOption, historyOption});
    const auto usageError = [](const std::string &message) {
        std::cerr << kProgram << ": " << message << "\nTry 'quenbo --help'.\n";
        return 2;
    };
    // Fails, for example, on an unknown option or on a FILE option given without its value.
    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(parser.errorText().toStdString());
    if (!parser.positionalArguments().isEmpty())
        return usageError("unexpected argument '" +
                          parser.positionalArguments().front().toStdString() + "'");
    // optionNames lists each occurrence as written, so "-h --help" or the same option twice counts
    // as two and is refused; a run with no option is refused here too.
    if (parser.optionNames().size() != 1)
        return usageError("give one option at a time");

    // Paths are worked out only after the usage checks, so a malformed command line reaches no
    // file.
    const ProgramPaths paths = currentProgramPaths();
    try {
        if (parser.isSet(help)) {
            printHelp(paths);
            return 0;
        }
        if (parser.isSet(version)) {
            printVersion(paths);
            return 0;
        }
        if (parser.isSet(exportOption))
            return exportFavourites(paths, parser.value(exportOption).toStdString());
        if (parser.isSet(historyOption))
            return exportPriceHistory(paths, parser.value(historyOption).toStdString());
        // The size check leaves exactly one option, so reaching here means --import-favourites was
        // given.
        return importFavourites(paths, parser.value(importOption).toStdString());
    } catch (const std::exception &error) {
        // Any failure of an operation becomes one line on standard error with status 1, kept apart
        // from the usage status 2.
        std::cerr << kProgram << ": " << error.what() << '\n';
        return 1;
    }
}

}  // namespace quenbo
