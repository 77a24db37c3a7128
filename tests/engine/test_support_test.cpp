// What the tests share (tests/support): the JSON reader must take everything the engine's dumps
// are and refuse what is not exactly one well-formed value, since the automation tests lean on
// it to catch broken escaping, commas or numbers in the writer; the dump accessors must fail the
// running test on a missing node or field instead of reading it as a plausible value.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/support/DumpAccess.h"
#include "tests/support/Json.h"

namespace {

using testsupport::Json;

// One sample for the parameterised suites below. The name becomes the tail of the test's name, so
// within a suite it must be unique and hold only letters, digits and underscores.
struct Text {
    const char* name;
    const char* text;
};

// googletest finds this by argument lookup when it prints a parameter, so a failing case is shown
// by its name and not as the bytes of two pointers.
std::ostream& operator<<(std::ostream& out, const Text& t) {
    return out << t.name;
}

class WellFormed : public testing::TestWithParam<Text> {};
class NotWellFormed : public testing::TestWithParam<Text> {};

TEST_P(WellFormed, IsRead) {
    EXPECT_TRUE(Json::wellFormed(GetParam().text)) << GetParam().text;
}

// Both ways in are held to the same verdict: read returns something false and fills in the reason
// with a position, while parse takes no reason and gives a null value.
TEST_P(NotWellFormed, IsRefusedSayingWhere) {
    std::string why;
    EXPECT_FALSE(Json::read(GetParam().text, &why)) << GetParam().text;
    EXPECT_TRUE(why.starts_with("not JSON at character ")) << why;
    EXPECT_TRUE(Json::parse(GetParam().text).isNull());
}

INSTANTIATE_TEST_SUITE_P(Json, WellFormed,
                         testing::Values(Text{"Object", R"({"a": 1, "b": [true, false, null]})"},
                                         Text{"EmptyContainers", "[{}, []]"},
                                         Text{"SpaceAround", " \n\t[1] \n"},
                                         Text{"Numbers", "[0, -0.5, 12e3, 1.5E-2, -7]"},
                                         Text{"Escapes", R"("\" \\ \/ \b \f \n \r \t \u0041")"},
                                         Text{"BareString", R"("x")"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Nearly all samples are raw strings or plain text, so a backslash reaches the reader as written.
// RawLineBreakInAString is an ordinary literal on purpose: its \n is a real line break inside the
// quotes, which JSON forbids, whereas the two-character escape is allowed.
INSTANTIATE_TEST_SUITE_P(
    Json, NotWellFormed,
    testing::Values(Text{"Empty", ""}, Text{"TwoValues", "{} {}"}, Text{"TrailingComma", "[1, 2,]"},
                    Text{"MissingColon", R"({"a" 1})"}, Text{"UnquotedKey", "{a: 1}"},
                    Text{"Unclosed", R"({"a": [1)"}, Text{"UnterminatedString", R"(["abc)"},
                    Text{"RawLineBreakInAString", "[\"a\nb\"]"}, Text{"UnknownEscape", R"("\x41")"},
                    Text{"ShortUnicodeEscape", R"("\u00")"},
                    Text{"BadUnicodeEscape", R"("\u00zz")"}, Text{"LeadingZero", "[01]"},
                    Text{"BareDot", "[.5]"}, Text{"DotWithoutDigits", "[1.]"},
                    Text{"ExponentWithoutDigits", "[1e]"}, Text{"NotANumber", "[nan]"},
                    Text{"Infinity", "[inf]"}, Text{"PlusSign", "[+1]"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JsonReader, ReadsValuesAndGivesNullForWhatIsMissing) {
    const Json v = Json::parse(R"({"n": -1.25e2, "s": "a\tb\u0041", "list": [1, {"k": true}]})");
    EXPECT_EQ(v.kind(), Json::Kind::Object);
    EXPECT_EQ(v.size(), 3u);
    EXPECT_DOUBLE_EQ(v["n"].number(), -125);
    EXPECT_EQ(v["s"].string(), "a\tbA");
    EXPECT_TRUE(v["list"][1]["k"].boolean());
    // An index past the end and an absent key both give null, and null can be indexed again, so a
    // chain of lookups needs no check at each step.
    EXPECT_TRUE(v["list"][7].isNull());
    EXPECT_TRUE(v["nothing"]["deeper"].isNull());
    EXPECT_FALSE(v.has("nothing"));
    EXPECT_EQ(v.member("nothing"), nullptr);
}

// A scene with two nodes named "tool" and one treatment layer.
const Json& smallDump() {
    // Parsed once and kept for the whole run, so the references handed out stay valid. The two
    // tools differ on purpose: the first has opacity 0 and a screen box, the one inside the panel
    // has opacity 255 and no box.
    static const Json dump = Json::parse(R"({"root": {"name": "scene", "children": [
        {"name": "tool", "opacity": 0, "screen": [10, 20, 30, 40], "children": []},
        {"name": "panel", "children": [{"name": "tool", "opacity": 255, "children": []}]}]},
        "layers": [{"class": "PlayArea", "members": {"_stage": 0}}]})");
    return dump;
}

TEST(DumpAccess, FindsNodesInDrawOrderAndSaysWhenOneIsAbsent) {
    const Json& dump = smallDump();
    // Opacity 0 proves that the first tool in draw order was taken, since the nested one holds
    // 255.
    EXPECT_EQ(testsupport::fieldOf(testsupport::nodeIn(dump, "tool"), "opacity").number(), 0);
    EXPECT_EQ(testsupport::nodesNamed(dump["root"], "tool").size(), 2u);
    EXPECT_EQ(testsupport::findNode(dump["root"], "ghost"), nullptr);
    EXPECT_NE(testsupport::findLayer(dump, "PlayArea"), nullptr);
    EXPECT_EQ(testsupport::findLayer(dump, "Paint_Popup"), nullptr);
    // The box reads as left, top, width, height: 10 + 30 / 2 = 25 and 20 + 40 / 2 = 40 for the
    // centre. Its far edges, 40 and 60, still count as inside, and 41 is the first column outside.
    const testsupport::ScreenBox box = testsupport::screenBoxOf(testsupport::nodeIn(dump, "tool"));
    EXPECT_EQ(box.cx(), 25);
    EXPECT_EQ(box.cy(), 40);
    EXPECT_TRUE(box.contains(40, 60));
    EXPECT_FALSE(box.contains(41, 60));
}

TEST(DumpAccess, AMissingNodeOrFieldFailsTheTestAndReadsAsNull) {
    // The macro wants exactly one non-fatal failure holding the given text. The inner EXPECT_TRUE
    // must therefore pass, as a result that was not null would add a second failure.
    EXPECT_NONFATAL_FAILURE(EXPECT_TRUE(testsupport::nodeIn(smallDump(), "ghost").isNull()),
                            "no node named ghost");
    EXPECT_NONFATAL_FAILURE(
        EXPECT_TRUE(testsupport::fieldOf(testsupport::nodeIn(smallDump(), "tool"), "tag").isNull()),
        "no field tag");
    // The panel exists but has no screen field, so the complaint is about the field and not the
    // node, and it must come once for the whole box.
    EXPECT_NONFATAL_FAILURE(testsupport::screenBoxOf(testsupport::nodeIn(smallDump(), "panel")),
                            "no field screen");
}

}  // namespace
