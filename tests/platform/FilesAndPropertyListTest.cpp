/*
 * Exercises file renaming and removal on a scratch directory, then the property list reader on
 * well-formed text, on a table of broken documents and on the locale files in the source tree. The
 * parser returns a map of strings or nothing, and the failing cases must also leave a log line.
 */
#include "PlatformTestSupport.h"

#include "engine/core/Files.h"
#include "engine/platform/PropertyList.h"

#include <fstream>

using namespace eng;

namespace {

// Supplies the XML declaration, document type and root dictionary, so a test passes just the key
// and value entries.
std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\"><dict>" +
           body + "</dict></plist>\n";
}

TEST(FilesTest, RenameReportsFailureOnAMissingSourceAndMovesOtherwise) {
    test::ScratchDir dir;
    EXPECT_FALSE(files().renameFile(dir.file("nope.png"), dir.file("to.png")));
    EXPECT_FALSE(files().fileExists(dir.file("to.png")));

    ASSERT_TRUE(files().writeFileAtomic(dir.file("a.png"), "A"));
    ASSERT_TRUE(files().writeFileAtomic(dir.file("b.png"), "B"));
    EXPECT_TRUE(files().renameFile(dir.file("a.png"), dir.file("b.png"))); // replaces
    EXPECT_FALSE(files().fileExists(dir.file("a.png")));
    EXPECT_EQ(*files().readFile(dir.file("b.png")), "A");
    EXPECT_TRUE(files().removeFile(dir.file("b.png")));
    // The second removal finds no file and must report that as false, as renaming a missing source
    // does.
    EXPECT_FALSE(files().removeFile(dir.file("b.png")));
}

TEST(PropertyListTest, ReadsStringsWithEntitiesCdataAndWhitespace) {
    auto d = parsePropertyList(plist(R"(
        <key>plain</key><string>Retry</string>
        <key>entities</key><string>Tom &amp; Jerry &lt;3 &quot;q&quot; &apos;a&apos; &#xAC00;&#65;</string>
        <key>cdata</key><string>before <![CDATA[<b>&amp;</b>]]> after</string>
        <key>spaces</key><string>  keep me </string>
        <key>korean</key><string>다시 하기</string>
        <key>empty</key><string></string>
        <key>selfclosed</key><string/>
        <key>count</key><integer>42</integer>
        <key>flag</key><true/>
        <!-- a comment between entries -->
        <key>&lt;odd key&gt;</key><string>x</string>
    )"),
                               "test");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->at("plain"), "Retry");
    // The literal is split because a hex escape takes in every hex digit that follows, and the A
    // would become part of \x80. The three bytes are the UTF-8 form of U+AC00, written as a
    // hexadecimal reference in the input; the A comes from the decimal reference 65.
    EXPECT_EQ(d->at("entities"), "Tom & Jerry <3 \"q\" 'a' \xEA\xB0\x80"
                                 "A");
    // Inside CDATA the ampersand sequence stays as typed, and the text on both sides joins it in
    // one value.
    EXPECT_EQ(d->at("cdata"), "before <b>&amp;</b> after");
    EXPECT_EQ(d->at("spaces"), "  keep me ");
    EXPECT_EQ(d->at("korean"), "다시 하기");
    EXPECT_EQ(d->at("empty"), "");
    EXPECT_EQ(d->at("selfclosed"), "");
    // Values are strings whatever their tag: an integer keeps its digits and a true element
    // becomes the word true.
    EXPECT_EQ(d->at("count"), "42");
    EXPECT_EQ(d->at("flag"), "true");
    EXPECT_EQ(d->at("<odd key>"), "x");
}

TEST(PropertyListTest, MalformedOrMissingFilesReadAsAbsentWithALogLine) {
    const char* bad[] = {
        "",
        "not xml at all",
        "<plist><dict><key>a</key><string>x</string></dict>",                     // unclosed root
        "<plist><dict><key>a</key><string>x</strin></dict></plist>",              // mismatched tag
        "<plist><dict><key>a</key><string>x < y</string></dict></plist>",         // raw '<'
        "<plist><array><string>x</string></array></plist>",                       // no dict
        "<plist><dict><key>a</key></dict></plist>",                               // key without value
        "<plist><dict><key>a</key><key>b</key><string>x</string></dict></plist>", // key after key
        "<plist><dict><string>x</string></dict></plist>",                         // value without key
    };
    for (const char* text : bad) {
        // A new catcher for each document, so a line logged for an earlier one cannot satisfy the
        // check for this one.
        test::LogCatcher log;
        EXPECT_FALSE(parsePropertyList(text, "bad")) << text;
        EXPECT_FALSE(log.lines.empty()) << text;
    }
    // Made after the loop because a catcher clears the global sink when it is destroyed; one made
    // before the loop would have lost its sink to those inside.
    test::LogCatcher log;
    EXPECT_FALSE(readPropertyList("/nonexistent/locales/en.xml"));
    EXPECT_TRUE(log.contains("not found"));
}

TEST(PropertyListTest, ReadsFilesByPathAndTheShippedLocales) {
    test::ScratchDir dir;
    ASSERT_TRUE(files().writeFileAtomic(dir.file("t.xml"), plist("<key>k</key><string>v</string>")));
    auto d = readPropertyList(dir.file("t.xml"));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->at("k"), "v");

    // Guards the shipped data itself: each locale must parse, name the game and hold more than 20
    // entries.
    for (const char* name : {"en.xml", "kr.xml"}) {
        auto locale = readPropertyList(std::string(SLIDETOWN_SOURCE_DIR) + "/res/locales/" + name);
        ASSERT_TRUE(locale) << name;
        EXPECT_TRUE(locale->count("gamename")) << name;
        EXPECT_GT(locale->size(), 20u) << name;
    }
}

} // namespace
