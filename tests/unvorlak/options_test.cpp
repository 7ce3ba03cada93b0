// The command line of unvorlak: forms of options, their values, and what makes it unusable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "unvorlak/options.h"

namespace vorlak {
namespace {

// Outcome and filled options travel together, because a test has to check the outcome before the
// option fields mean anything.
struct Parsed {
    ParseResult result;
    UnvorlakOptions options;
};

// Takes the vector by value, so putting the program name in front as argv[0] leaves the caller's
// row unchanged for its trace. The vector is gone when this returns, but the tests pass string
// literals, so char pointers kept in the options stay valid.
Parsed parse(std::vector<const char*> args) {
    args.insert(args.begin(), "unvorlak");
    Parsed p;
    p.result = parseOptions(static_cast<int>(args.size()), args.data(), p.options);
    return p;
}

// Ends each item with a bar instead of putting bars between items. That way an empty list gives ""
// while a list holding one empty string gives "|", and the two cannot be confused in a comparison.
std::string joined(const std::vector<const char*>& items) {
    std::string text;
    for (const char* item : items) text += std::string(item) + "|";
    return text;
}

// The first plain name is the archive and later ones are patterns, wherever the options stand. In
// the cluster -qrdout, q and r are switches and d takes the rest of the word, so the directory is
// "out".
TEST(UnvorlakOptions, FormsThatRun) {
    struct Row {
        std::vector<const char*> args;
        Command command;
        const char* archive;
        const char* directory;
        const char* image;
        bool overwrite, quiet, raw;
        std::string patterns;
    };
    // Repeating a command, as in -ll followed by -l, is no conflict. Of -o and -n the later one
    // wins: -on leaves overwrite false and -no leaves it true. Without a command option the
    // command is Extract.
    const Row rows[] = {
        {{"games"}, Command::Extract, "games", nullptr, nullptr, false, false, false, ""},
        {{"-l", "games"}, Command::List, "games", nullptr, nullptr, false, false, false, ""},
        {{"-lq", "games"}, Command::List, "games", nullptr, nullptr, false, true, false, ""},
        {{"-ll", "games", "-l"}, Command::List, "games", nullptr, nullptr, false, false, false, ""},
        {{"-t", "games", "A*", "B.$C"},
         Command::Test,
         "games",
         nullptr,
         nullptr,
         false,
         false,
         false,
         "A*|B.$C|"},
        // Options may follow the archive and the names; -dDIR and -d DIR are the same.
        {{"games", "X*", "-d", "out"},
         Command::Extract,
         "games",
         "out",
         nullptr,
         false,
         false,
         false,
         "X*|"},
        {{"-qrdout", "games"}, Command::Extract, "games", "out", nullptr, false, true, true, ""},
        {{"-on", "games"}, Command::Extract, "games", nullptr, nullptr, false, false, false, ""},
        {{"-no", "games"}, Command::Extract, "games", nullptr, nullptr, true, false, false, ""},
        {{"-p", "games", "X.$C"},
         Command::Pipe,
         "games",
         nullptr,
         nullptr,
         false,
         false,
         false,
         "X.$C|"},
        {{"--trd", "d.trd", "games"},
         Command::Trd,
         "games",
         nullptr,
         "d.trd",
         false,
         false,
         false,
         ""},
        {{"--scl=d.scl", "-o", "games"},
         Command::Scl,
         "games",
         nullptr,
         "d.scl",
         true,
         false,
         false,
         ""},
        {{"--show", "-d", "pics", "games", "S*"},
         Command::Show,
         "games",
         "pics",
         nullptr,
         false,
         false,
         false,
         "S*|"},
        // After "--" everything is a name, also what looks like an option.
        {{"--", "-l", "-x"}, Command::Extract, "-l", nullptr, nullptr, false, false, false, "-x|"},
        {{"-", "a"}, Command::Extract, "-", nullptr, nullptr, false, false, false, "a|"},
        // A value is taken as it stands, even when it looks like an option.
        {{"-d", "-l", "games"}, Command::Extract, "games", "-l", nullptr, false, false, false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(joined(row.args));
        const Parsed p = parse(row.args);
        // Fatal on purpose: the fields below are only worth comparing after a Run outcome. It ends
        // the whole test, not just this row, and prints the parser's message as the reason.
        ASSERT_EQ(p.result.outcome, ParseOutcome::Run) << p.result.message.data();
        EXPECT_EQ(p.options.command, row.command);
        // EXPECT_STREQ accepts a null pointer and treats it as equal only to another null. A
        // nullptr in a row therefore demands that the option was left unset, which differs from an
        // empty string.
        EXPECT_STREQ(p.options.archive, row.archive);
        EXPECT_STREQ(p.options.directory, row.directory);
        EXPECT_STREQ(p.options.imagePath, row.image);
        EXPECT_EQ(p.options.overwrite, row.overwrite);
        EXPECT_EQ(p.options.quiet, row.quiet);
        EXPECT_EQ(p.options.raw, row.raw);
        EXPECT_EQ(joined(p.options.patterns), row.patterns);
    }
}

// A -x collects names until the next option, whether its first name is attached or separate. In
// the second row -xA* and B* are excluded, -l ends the list, and C* is a pattern again, joining N*
// from before. A lone "-" counts as a name, so it does not end the list and can itself be
// excluded.
TEST(UnvorlakOptions, ExclusionsCaseAndTheLongListing) {
    struct Row {
        std::vector<const char*> args;
        Command command;
        bool verbose, ignoreCase;
        std::string patterns, excluded;
    };
    // The option -v selects List by itself and sets verbose; together with -l it is no conflict,
    // since both ask for the same command. In the third row -C ends the names of -x, which is why
    // "games" becomes the archive and not a third exclusion.
    const Row rows[] = {
        {{"games", "-x", "A*", "B.$C"}, Command::Extract, false, false, "", "A*|B.$C|"},
        {{"games", "N*", "-xA*", "B*", "-l", "C*"},
         Command::List,
         false,
         false,
         "N*|C*|",
         "A*|B*|"},
        {{"-x", "A*", "-C", "games", "n*"}, Command::Extract, false, true, "n*|", "A*|"},
        {{"-Cv", "games"}, Command::List, true, true, "", ""},
        {{"-lv", "games"}, Command::List, true, false, "", ""},
        {{"games", "-x", "-"}, Command::Extract, false, false, "", "-|"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(joined(row.args));
        const Parsed p = parse(row.args);
        ASSERT_EQ(p.result.outcome, ParseOutcome::Run) << p.result.message.data();
        EXPECT_EQ(p.options.command, row.command);
        EXPECT_EQ(p.options.verbose, row.verbose);
        EXPECT_EQ(p.options.ignoreCase, row.ignoreCase);
        EXPECT_EQ(joined(p.options.patterns), row.patterns);
        EXPECT_EQ(joined(p.options.excluded), row.excluded);
    }
}

TEST(UnvorlakOptions, HelpAndVersionWinOverEverythingButErrors) {
    // No archive is named here, so a request for help has to be settled before the check for a
    // missing archive.
    EXPECT_EQ(parse({"--help"}).result.outcome, ParseOutcome::Help);
    EXPECT_EQ(parse({"-l", "--version", "games"}).result.outcome, ParseOutcome::Version);
    EXPECT_EQ(parse({"--help", "--version"}).result.outcome, ParseOutcome::Help);
    // The -x lacks its name, and that error is reported although --help came first. Parsing must
    // therefore go on to the end of the line after --help instead of returning at once.
    EXPECT_EQ(parse({"--help", "-x"}).result.outcome, ParseOutcome::Unusable);
}

// The messages are compared in full, so a change of wording in the parser has to be repeated here.
TEST(UnvorlakOptions, UnusableCommandLines) {
    struct Row {
        std::vector<const char*> args;
        const char* message;
    };
    // Conflicts name the options in the order they were typed: -v -t and -t -v give different
    // texts. A bad letter in a cluster is named alone, so -lz complains of -z. An empty value
    // counts as a missing one, for -d "" as for --scl=. A byte that cannot be printed is given in
    // hex, which keeps control codes off the terminal.
    const Row rows[] = {
        {{"-k", "games"}, "unknown option -k"},
        {{"games", "-x"}, "option -x needs a name"},
        {{"games", "-x", "-l"}, "option -x needs a name"},
        {{"-x", "A*", "games"}, "no archive named"}, // -x takes every name up to an option
        {{"-v", "-t", "games"}, "options -v and -t exclude each other"},
        {{"-t", "-v", "games"}, "options -t and -v exclude each other"},
        {{"-v", "-d", "o", "games"}, "option -d applies to extraction and --show only, not to -v"},
        {{"-lz", "games"}, "unknown option -z"},
        {{"--frobnicate", "games"}, "unknown option --frobnicate"},
        {{"--help=yes"}, "option --help takes no value"},
        {{"games", "-d"}, "option -d needs a directory"},
        {{"-d", "", "games"}, "option -d needs a directory"},
        {{"games", "--trd"}, "option --trd needs a file name"},
        {{"--scl=", "games"}, "option --scl needs a file name"},
        {{"-l", "-t", "games"}, "options -l and -t exclude each other"},
        {{"-p", "--trd", "x.trd", "games"}, "options -p and --trd exclude each other"},
        {{"--trd", "a", "--scl", "b", "games"}, "options --trd and --scl exclude each other"},
        {{"-l", "-d", "out", "games"},
         "option -d applies to extraction and --show only, not to -l"},
        {{"--show=yes", "games"}, "option --show takes no value"},
        {{"-l", "--show", "games"}, "options -l and --show exclude each other"},
        {{"-q"}, "no archive named"},
        {{"-\x01", "games"}, "unknown option byte 0x01"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(joined(row.args));
        const Parsed p = parse(row.args);
        // Not fatal, unlike the outcome check in the tests of usable lines: the message can be
        // compared whatever the outcome was, and the remaining rows still run.
        EXPECT_EQ(p.result.outcome, ParseOutcome::Unusable);
        EXPECT_STREQ(p.result.message.data(), row.message);
    }
}

} // namespace
} // namespace vorlak
