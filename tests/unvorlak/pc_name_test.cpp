// PC names of entries: made safe from any bytes, kept distinct, chosen by patterns.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "unvorlak/name_table.h"
#include "unvorlak/pc_name.h"
#include "unvorlak/wildcard.h"

namespace vorlak {
namespace {

// The name must have at least eight characters, padded with blanks by the caller; at() throws on a
// shorter one instead of reading past its end.
EntryFields fields(const std::string& name8, std::uint8_t type) {
    EntryFields f;
    for (std::size_t i = 0; i < 8; ++i) f.name[i] = static_cast<std::uint8_t>(name8.at(i));
    f.type = type;
    return f;
}

TEST(UnvorlakPcName, HobetaNamesAreSafeWhateverTheBytes) {
    struct Row {
        std::string name8;
        std::uint8_t type;
        const char* expected;
    };
    // Trailing blanks are dropped, but a blank inside the name becomes an underscore. A leading
    // dot gets an underscore in front, so "../../x" turns into "_.._.._x": the slashes are
    // replaced first-hand and the result is neither a path nor a hidden file. The type byte is
    // treated separately: a slash, blank or zero becomes "_", while a dot stays. Names with zero
    // bytes need the explicit length 8, or the string would end at the first zero.
    const Row rows[] = {
        {"ELITE   ", 'C', "ELITE.$C"},
        {"ram7    ", 'c', "ram7.$c"},
        {"NAME    ", '1', "NAME.$1"},
        {"A B     ", 'B', "A_B.$B"}, // inner blank
        {"        ", 'C', "_.$C"},   // empty
        {"../../x ", 'C', "_.._.._x.$C"},
        {"..      ", 'C', "_...$C"},
        {".profile", 'p', "_.profile.$p"},
        {"/etc/pas", 'C', "_etc_pas.$C"},
        {std::string("a\x01\x1B\x7F\xE9z  ", 8), 'C', "a____z.$C"},
        {"a\\b:c*d?", 'C', "a_b_c_d_.$C"},
        {"\"<>|x   ", '/', "____x.$_"},
        {"TAIL    ", ' ', "TAIL.$_"},
        {"DOT     ", '.', "DOT.$."},
        {std::string("\0\0\0\0\0\0\0\0", 8), 0, "________.$_"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        EXPECT_STREQ(hobetaFileName(fields(row.name8, row.type)).data(), row.expected);
    }
}

TEST(UnvorlakPcName, NumberedAndRawForms) {
    const PcName elite = hobetaFileName(fields("ELITE   ", 'C'));
    // The number goes before the ".$" so that the type stays at the end; the raw form drops only
    // the "$" and keeps a number already given.
    EXPECT_STREQ(numberedName(elite, 2).data(), "ELITE~2.$C");
    EXPECT_STREQ(numberedName(elite, 29672).data(), "ELITE~29672.$C");
    EXPECT_STREQ(rawFileName(elite).data(), "ELITE.C");
    EXPECT_STREQ(rawFileName(numberedName(elite, 3)).data(), "ELITE~3.C");
    // The longest name still fits with the longest number.
    const PcName longest = hobetaFileName(fields(".2345678", 'X'));
    // The leading dot adds an underscore, making nine characters; "~29672" adds six and ".$X"
    // three. That is 18 characters, and PcName must also hold the closing zero.
    EXPECT_STREQ(numberedName(longest, 29672).data(), "_.2345678~29672.$X");
}

TEST(UnvorlakPcName, ShownNamesHideControlBytes) {
    // Bytes 0x20 to 0x7E are shown as they are, here the blank and the tilde; 0x7F and above
    // become question marks like the control codes.
    const auto shown = shownName(fields(std::string("a\x01\x1F \x7E\x7F\x80\xFF", 8), 'C'));
    EXPECT_STREQ(shown.data(), "a?? ~???");
}

TEST(UnvorlakNameTable, LaterEntriesWithATakenNameGetNumbers) {
    auto table = std::make_unique<NameTable>();
    clearNames(*table);
    // Copies the text into a zeroed PcName and returns the name the table settled on, which may
    // differ from the one asked for.
    auto add = [&](const char* name) {
        PcName wanted{};
        std::snprintf(wanted.data(), wanted.size(), "%s", name);
        return std::string(addName(*table, wanted).data());
    };
    EXPECT_EQ(add("ELITE.$C"), "ELITE.$C");
    EXPECT_EQ(add("ELITE.$C"), "ELITE~2.$C");
    EXPECT_EQ(add("elite.$c"), "elite~3.$c"); // case alone does not tell files apart
    EXPECT_EQ(add("ELITE.$B"), "ELITE.$B");
    // A name that happens to look numbered takes its place; the next copy skips it.
    EXPECT_EQ(add("ELITE~4.$C"), "ELITE~4.$C");
    // The plain name, ~2, ~3 and ~4 are taken by now, ~3 by the lower-case entry, so the search
    // arrives at 5.
    EXPECT_EQ(add("ELITE.$C"), "ELITE~5.$C");
    // A number already in the name is not raised but treated as part of it, and a second one is
    // added.
    EXPECT_EQ(add("ELITE~2.$C"), "ELITE~2~2.$C");
    EXPECT_EQ(table->count, 7u);
}

TEST(UnvorlakNameTable, AFullArchiveOfOneNameStaysDistinctAndFast) {
    auto table = std::make_unique<NameTable>();
    clearNames(*table);
    PcName same{};
    std::snprintf(same.data(), same.size(), "X.$C");
    // The first copy keeps its plain name and copy n gets ~n, so the last of MaxEntries copies
    // carries the number MaxEntries itself, 29672.
    for (std::size_t i = 0; i < MaxEntries; ++i) (void)addName(*table, same);
    EXPECT_STREQ(table->names[0].data(), "X.$C");
    EXPECT_STREQ(table->names[MaxEntries - 1].data(), "X~29672.$C");
}

TEST(UnvorlakWildcard, Matches) {
    struct Row {
        const char* pattern;
        const char* name;
        bool matches;
    };
    // A pattern has to cover the whole name, hence "ELITE" does not match "ELITE.$C". In "*a*b*c"
    // against "xaxbxbxc" a star must be able to take more characters after a first attempt fails.
    // A question mark needs exactly one character, while stars also match nothing.
    const Row rows[] = {
        {"*", "ELITE.$C", true},
        {"*.$C", "ELITE.$C", true},
        {"*.$C", "ELITE.$B", false},
        {"*.$c", "ELITE.$C", false}, // letters as they are
        {"E?ITE.$C", "ELITE.$C", true},
        {"E?ITE.$C", "EITE.$C", false},
        {"ELITE.$C", "ELITE.$C", true},
        {"ELITE", "ELITE.$C", false},
        {"*~*", "ELITE~2.$C", true},
        {"*a*b*c", "xaxbxbxc", true},
        {"*a*b*c", "xaxbxbxd", false},
        {"**", "", true},
        {"?", "", false},
        {"", "", true},
        {"", "a", false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(matchesPattern(row.pattern, row.name), row.matches)
            << row.pattern << " vs " << row.name;
    }
}

TEST(UnvorlakWildcard, IgnoringCaseFoldsOnlyAsciiLetters) {
    EXPECT_TRUE(matchesPattern("opense*", "OPENSE.$C", true));
    EXPECT_TRUE(matchesPattern("*.$c", "ram7.$C", true));
    EXPECT_TRUE(matchesPattern("A?c", "aBC", true));
    EXPECT_FALSE(matchesPattern("opense*", "OPENSE.$C", false));
    // Characters that differ from each other by the bit of a letter's case are not folded.
    EXPECT_FALSE(matchesPattern("[", "{", true));
    // 0x40 and 0x60 differ only in bit 0x20, as "A" and "a" do; folding by setting that bit
    // without a check for letters would make them equal.
    EXPECT_FALSE(matchesPattern("@", "`", true));
    EXPECT_FALSE(matchesPattern("*.$c", "ram7.$B", true));
}

} // namespace
} // namespace vorlak
