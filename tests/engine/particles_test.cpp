// Particle systems: the property-list reader, every key of a particle file, damaged files,
// embedded pictures, and emitters running on the virtual clock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetLocator.h"
#include "engine/assets/TextureCache.h"
#include "engine/core/Engine.h"
#include "engine/log/Log.h"
#include "engine/nodes/Layer.h"
#include "engine/particles/EmbeddedImage.h"
#include "engine/particles/EmitterTexture.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/PlistParser.h"
#include "engine/platform/Screenshot.h"
#include "tests/engine/RecordingRenderer.h"
#include "tests/support/FreshRuntime.h"

using namespace engine;

namespace {

// One frame of the virtual clock. The tests count time in frames of this length, so 30 frames are
// half a second and 60 a whole one.
constexpr double kDt = 1.0 / 60.0;
namespace fs = std::filesystem;

// The build defines BOOBOO_TEST_DATA as a string literal; only then does it join with the one
// after it.
const std::string kDataDir = BOOBOO_TEST_DATA "/particles";

// Reads the file byte for byte, white space included. A file that cannot be opened gives an empty
// vector, so the failure appears in the test that uses the bytes.
std::vector<uint8_t> readFixture(const std::string& name) {
    std::ifstream in(kDataDir + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// --- the property-list reader ---

TEST(PlistParser, ReadsEveryKindOfValue) {
    // The DOCTYPE has a > inside quotes and inside its brackets, and the comment has a <dict> in
    // it: the reader must skip both whole, or it would start on the document too early.
    auto parsed = plist::parse(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//X//DTD PLIST 1.0//EN" "x.dtd" [ <!ENTITY a "b>"> ]>
<!-- a comment with <dict> inside -->
<plist version="1.0">
<dict>
    <key>text</key><string>a &lt;b&gt; &amp; &quot;c&quot; &apos;d&apos; &#65;&#x42;</string>
    <key>empty</key><string/>
    <key>cdata</key><string><![CDATA[<raw & kept>]]></string>
    <key>real</key><real> -2.5e1 </real>
    <key>int</key><integer>-7</integer>
    <key>yes</key><true/>
    <key>no</key><false></false>
    <key>data</key><data>
        aGVs
        bG8=
    </data>
    <key>list</key><array><integer>1</integer><!-- skipped --><array/><dict/></array>
</dict>
</plist>)");
    // A failed parse has no root, so the test stops here before it is dereferenced.
    ASSERT_TRUE(parsed.root) << parsed.error;
    const plist::Value& root = *parsed.root;
    // The five named entities and both kinds of number: decimal 65 is A, and hexadecimal 42, which
    // is 66, is B.
    EXPECT_EQ(root.find("text")->text, "a <b> & \"c\" 'd' AB");
    EXPECT_EQ(root.find("empty")->text, "");
    // Inside CDATA the < and & are plain text and no entity is looked for.
    EXPECT_EQ(root.find("cdata")->text, "<raw & kept>");
    // The spaces around the number are ignored and the exponent is read: -2.5e1 is -25.
    EXPECT_EQ(root.find("real")->asNumber(), -25.0);
    EXPECT_EQ(root.find("int")->asNumber(), -7.0);
    // True and false also answer as the numbers 1 and 0, which is why a particle file may give
    // <true/> for a count.
    EXPECT_EQ(root.find("yes")->asNumber(), 1.0);
    EXPECT_EQ(root.find("no")->asNumber(), 0.0);
    EXPECT_EQ(root.find("data")->type, plist::Value::Type::Data);
    // The reader takes the white space out of data but leaves it in base64; turning it into bytes
    // is a later step, done by decodeBase64.
    EXPECT_EQ(root.find("data")->text, "aGVsbG8=");
    const plist::Value* list = root.find("list");
    // The comment between the items is no item: the integer, the empty array and the empty
    // dictionary make three.
    ASSERT_EQ(list->items.size(), 3u);
    EXPECT_EQ(list->items[1].type, plist::Value::Type::Array);
    EXPECT_EQ(list->items[2].type, plist::Value::Type::Dict);
    // asNumber gives nothing, rather than zero, for text, data and arrays, so a caller can tell a
    // wrong type from a real 0.
    EXPECT_FALSE(root.find("text")->asNumber());
    EXPECT_FALSE(root.find("data")->asNumber());
    EXPECT_FALSE(list->asNumber());
    // A key that is not there is a null pointer, which is what lets a missing key keep its
    // default.
    EXPECT_EQ(root.find("missing"), nullptr);
    // A key named twice: the last one counts, wherever it is.
    auto twice = plist::parse(
        "<dict><key>a</key><integer>1</integer><key>b</key><integer>2</integer>"
        "<key>a</key><integer>3</integer></dict>");
    ASSERT_TRUE(twice.root) << twice.error;
    EXPECT_EQ(twice.root->find("a")->asNumber(), 3.0);
    EXPECT_EQ(twice.root->find("b")->asNumber(), 2.0);
}

TEST(PlistParser, MalformedInputNamesTheLineAndWhatIsWrong) {
    const struct {
        const char* xml;
        // The full message, number and all, compared for equality.
        const char* error;
    } cases[] = {
        {"", "line 1: unexpected end of file"},
        {"<plist>\n<dict>\n<key>a</key>\n</plist>", "line 4: unexpected </plist>"},
        {"<dict>\n<key>a</key><real>x</real>\n</dict>", "line 2: not a number: x"},
        {"<dict>\n<key>a</key><real> \n </real>\n</dict>", "line 3: empty number"},
        {"<dict>\n<key>a</key><real>1</integer>\n</dict>",
         "line 2: expected </real> but found </integer>"},
        {"<dict><key>a</key>\n<string>&bogus;</string></dict>", "line 2: unknown entity &bogus;"},
        {"<dict><key>a</key>\n<string>&ampersandtoolong;</string></dict>", "line 2: bad entity"},
        {"<dict><key>a</key>\n<string>& no end</string></dict>", "line 2: bad entity"},
        {"<dict><key>a</key>\n\n<colour/></dict>", "line 3: unknown element <colour>"},
        {"<dict><string>no key</string></dict>", "line 1: expected <key> in <dict>"},
        {"<!-- never closed\n\n<dict/>", "line 1: unterminated comment"},
        {"<?xml never closed\n<dict/>", "line 1: unterminated <?...?>"},
        {"<dict/>\n<dict/>", "line 2: unexpected text after the end of the document"},
        {"<dict>\n<key>a</key><string>cut off", "line 2: unexpected end of file in <string>"},
        {"<dict>\n<key>a</key><string><![CDATA[cut off</string>",
         "line 2: unterminated CDATA section"},
        {"\n<!DOCTYPE plist [ <!ENTITY a \">\"> ", "line 2: unterminated <!DOCTYPE>"},
        {"<dict>\n  text", "line 2: expected a tag"},
        {"<dict>\n< key>", "line 2: expected a tag name"},
        {"<dict>\n<key a=\"1>\"", "line 2: unterminated <key>"},
        {"<plist><dict/></dict>", "line 1: expected </plist> but found </dict>"},
        {"<plist><true>1</true></plist>", "line 1: expected a tag"},
        {"<array><integer>1</integer>\n</dict>", "line 2: unexpected </dict>"},
    };
    for (const auto& c : cases) {
        auto parsed = plist::parse(c.xml);
        // What was read before the damage is not handed out: an error means no root at all.
        EXPECT_FALSE(parsed.root) << c.xml;
        EXPECT_EQ(parsed.error, c.error) << c.xml;
    }
}

// Character references come out as UTF-8 of one to four bytes; one beyond Unicode, or with
// anything but digits, is an error.
TEST(PlistParser, CharacterReferencesBecomeUtf8) {
    // The rows sit on both sides of each change of length: 7F is one byte and 80 two, 7FF two and
    // 800 three, FFFF three and 10000 four. Decimal 8364 is hexadecimal 20AC, whose bits split
    // into 2, 2 and 2C and give E2 82 AC. A name may have nine characters: #01114111 fits, and one
    // more zero makes it a bad entity before its value is looked at.
    const struct {
        const char* reference;
        const char* text;   // what it reads as, or
        const char* error;  // why not
    } cases[] = {
        {"&#65;", "A", ""},
        {"&#x7F;", "\x7F", ""},
        {"&#x80;", "\xC2\x80", ""},
        {"&#xE9;", "\xC3\xA9", ""},
        {"&#X7FF;", "\xDF\xBF", ""},
        {"&#x800;", "\xE0\xA0\x80", ""},
        {"&#8364;", "\xE2\x82\xAC", ""},
        {"&#xFFFF;", "\xEF\xBF\xBF", ""},
        {"&#x10000;", "\xF0\x90\x80\x80", ""},
        {"&#x1F600;", "\xF0\x9F\x98\x80", ""},
        {"&#x10FFFF;", "\xF4\x8F\xBF\xBF", ""},
        {"&#01114111;", "\xF4\x8F\xBF\xBF", ""},  // the longest name an entity may have
        {"&#001114111;", "", "line 1: bad entity"},
        {"&#x110000;", "", "line 1: bad character reference"},
        {"&#12a;", "", "line 1: bad character reference"},
        {"&#x;", "", "line 1: bad character reference"},
        {"&#xG1;", "", "line 1: bad character reference"},
        {"&#;", "", "line 1: unknown entity &#;"},
        {"&;", "", "line 1: unknown entity &;"},
    };
    for (const auto& c : cases) {
        // The brackets show that the text before and after the reference is kept and joined to it.
        auto parsed = plist::parse(std::string("<string>[") + c.reference + "]</string>");
        // A row without an error message is one that must read.
        if (!*c.error) {
            ASSERT_TRUE(parsed.root) << c.reference << ": " << parsed.error;
            EXPECT_EQ(parsed.root->text, std::string("[") + c.text + "]") << c.reference;
        } else {
            EXPECT_FALSE(parsed.root) << c.reference;
            EXPECT_EQ(parsed.error, c.error) << c.reference;
        }
    }
}

// A file's text may be followed in memory by anything: the reader stops at its end, whatever
// comes after it.
TEST(PlistParser, ReadsNothingPastTheEndOfWhatItIsGiven) {
    // Each text stops in the middle of something that needs a closing character.
    const struct {
        const char* cut;
        const char* error;
    } cases[] = {
        {"<dict", "line 1: unterminated <dict>"},
        {"<!DOCTYPE plist", "line 1: unterminated <!DOCTYPE>"},
        {"<dict><key>a</key><string>abc", "line 1: unexpected end of file in <string>"},
        {"<dict><key>a</key><string>&amp", "line 1: bad entity"},
        {"<plist><dict/></plist", "line 1: unterminated <plist>"},
    };
    for (const auto& c : cases) {
        // Behind the cut stand the very characters the reader is waiting for. If it ran past the
        // end of "<dict" it would find a > and take the tag as complete, and the wrong behaviour
        // would show instead of passing by luck.
        const std::string held = std::string(c.cut) + "><dict/>;</string></dict>";
        // The view ends at the cut with no zero byte after it, so the reader has only the view's
        // length to stop by.
        auto parsed = plist::parse(std::string_view(held).substr(0, std::strlen(c.cut)));
        EXPECT_FALSE(parsed.root) << c.cut;
        EXPECT_EQ(parsed.error, c.error) << c.cut;
    }
}

// Depth 2 gives <array><array></array></array>: well-formed at every depth, so only the nesting
// can make the parser refuse it.
std::string nestedArrays(int depth) {
    std::string xml;
    for (int i = 0; i < depth; ++i) xml += "<array>";
    for (int i = 0; i < depth; ++i) xml += "</array>";
    return xml;
}

TEST(PlistParser, NestingIsLimited) {
    // The limit itself is still allowed, and one level more is not.
    EXPECT_TRUE(plist::parse(nestedArrays(plist::kMaxDepth)).root);
    EXPECT_FALSE(plist::parse(nestedArrays(plist::kMaxDepth + 1)).root);
    // Deep enough to overflow the stack if the limit were missing.
    auto deep = plist::parse(nestedArrays(1'000'000));
    EXPECT_FALSE(deep.root);
    // The message must speak of the depth, so that another error cannot pass for the limit.
    EXPECT_NE(deep.error.find("deep"), std::string::npos) << deep.error;
}

// --- embedded pictures ---

TEST(EmbeddedImage, Base64) {
    // Padding may be missing and white space may stand anywhere, but nothing may follow the =.
    // Three digits carry 18 bits, enough for two bytes; the fifth digit of "aGkhi" has only 6
    // bits, too few for a byte, so that text is refused.
    const struct {
        const char* text;
        // No value means the text is refused, which is different from text that decodes to no
        // bytes.
        std::optional<std::string> bytes;
    } cases[] = {
        {"aGk=", "hi"},         {"aGk", "hi"},           {"aG\n k=", "hi"},       {"", ""},
        {"a*Gk", std::nullopt}, {"aGk=x", std::nullopt}, {"aGkhi", std::nullopt},
    };
    for (const auto& c : cases) {
        auto decoded = particles::decodeBase64(c.text);
        // Stops before the comparison below, which would otherwise read an expected value that is
        // not there.
        ASSERT_EQ(decoded.has_value(), c.bytes.has_value()) << c.text;
        if (decoded) {
            EXPECT_EQ(std::string(decoded->begin(), decoded->end()), *c.bytes) << c.text;
        }
    }
}

// Follows the picture on its way out of a particle file, base64 first and then the compressed
// stream, and damages the last step in two ways.
TEST(EmbeddedImage, DamagedOrOversizedStreamIsRefused) {
    std::vector<uint8_t> file = readFixture("embedded_texture.plist");
    auto root = plist::parse({reinterpret_cast<const char*>(file.data()), file.size()}).root;
    ASSERT_TRUE(root);
    auto packed = particles::decodeBase64(root->find("textureImageData")->text);
    ASSERT_TRUE(packed);
    auto png = particles::inflateCompressed(*packed);
    ASSERT_TRUE(png);
    // The second argument limits the unpacked size: one byte less than the picture needs and it is
    // refused, so a small stream cannot fill the memory.
    EXPECT_FALSE(particles::inflateCompressed(*packed, png->size() - 1));
    // Cutting changes the packed bytes themselves, so it comes after the checks that need them
    // complete.
    packed->resize(packed->size() / 2);
    EXPECT_FALSE(particles::inflateCompressed(*packed));
}

// A picture embedded as a plain PNG file, not compressed again, is taken as it is.
TEST(EmbeddedImage, APlainPngIsTakenAsItIs) {
    std::vector<uint8_t> file = readFixture("embedded_texture.plist");
    auto root = plist::parse({reinterpret_cast<const char*>(file.data()), file.size()}).root;
    ASSERT_TRUE(root);
    // The fixture's picture is unpacked down to the PNG file inside; encoded again below without
    // the compression, it becomes the plain case.
    auto png = particles::inflateCompressed(
        *particles::decodeBase64(root->find("textureImageData")->text));
    ASSERT_TRUE(png);
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string base64;
    // Three bytes make 24 bits, written as four digits of six bits each.
    for (size_t i = 0; i < png->size(); i += 3) {
        // The bytes fill the 24 bits from the top, and those missing at the end of the file stay
        // zero.
        uint32_t bits = uint32_t((*png)[i]) << 16;
        if (i + 1 < png->size()) bits |= uint32_t((*png)[i + 1]) << 8;
        if (i + 2 < png->size()) bits |= (*png)[i + 2];
        for (size_t k = 0; k < 4; ++k) {
            // A digit is written while i + k is not past the size, and = after that. With two
            // bytes left, 68 and 69 in hexadecimal, the digits are numbers 26, 6 and 36 and then a
            // filler: "aGk=".
            base64 += i + k <= png->size() ? kDigits[(bits >> (18 - 6 * k)) & 63] : '=';
        }
    }
    // Compared with the unpacked picture, so both ways of embedding must end in the same bytes.
    EXPECT_EQ(particles::unpackEmbeddedImage(base64), png);
    EXPECT_FALSE(particles::unpackEmbeddedImage(base64.substr(0, 4)))
        << "the start of a PNG file is not a picture, nor a packed one";
    // Empty text decodes without an error but holds no picture, and must be refused at this step.
    EXPECT_FALSE(particles::unpackEmbeddedImage(""));
}

// --- particle files and systems on the virtual clock ---

class ParticlesTest : public testsupport::FreshRuntime {
  protected:
    // Points the assets at the fixtures, keeps every log line for the tests to look through, and
    // puts an empty scene on the director for the systems to be added to.
    void SetUp() override {
        assets().setRoot(kDataDir);
        events().setSink([this](const std::string& line) { lines.push_back(line); });
        scene = Scene::create();
        engine::engine().director().runWithScene(scene);
    }

    // Runs the engine itself and not one system, so births, movement and deaths happen as they do
    // in the game.
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine::engine().stepFrame(kDt);
    }
    // Hands the same system back, so a test can create it and put it in the scene in one
    // statement.
    std::shared_ptr<ParticleSystem> add(std::shared_ptr<ParticleSystem> system) {
        scene->addChild(system);
        return system;
    }
    // Goes through the bytes as a packaged file would; the name is passed along because the
    // warnings mention it.
    EmitterConfig parseFixture(const std::string& name) {
        return parseEmitterConfig(name, readFixture(name));
    }
    // The warnings seen, without their time stamps.
    std::vector<std::string> warnings() const {
        // Picks the warnings out of the kept lines, so other log lines do not disturb the tests
        // that count them.
        std::vector<std::string> found;
        for (const auto& line : lines) {
            auto at = line.find("] warning: ");
            // The marker searched for is 11 characters long, and what follows it is the message
            // alone.
            if (at != std::string::npos) found.push_back(line.substr(at + 11));
        }
        return found;
    }

    // The quads of the system's one batch, drawn at the world's origin.
    std::vector<Quad> drawnQuads(ParticleSystem& system) {
        RecordingRenderer renderer;
        DrawContext ctx{&renderer, nullptr};
        system.draw(ctx, Transform{});
        // An ASSERT cannot be used in a function that returns a value. The check goes on to give
        // an empty vector instead, and the callers' at(0) then throws rather than reading outside
        // it.
        EXPECT_EQ(renderer.batches.size(), 1u);
        return renderer.batches.empty() ? std::vector<Quad>{} : renderer.batches[0].quads;
    }

    std::shared_ptr<Scene> scene;
    // Holds everything logged since the set-up; tests that go through several files clear it
    // before each one.
    std::vector<std::string> lines;
};

// The fixture gives neighbouring keys different values, 11, 12, 13 and so on, so a value that
// lands in the field next to its own is noticed.
TEST_F(ParticlesTest, ReadsEveryKey) {
    EmitterConfig c = parseFixture("all_keys.plist");
    EXPECT_EQ(c.maxParticles, 123);
    EXPECT_FLOAT_EQ(c.duration, 2.5f);
    EXPECT_EQ(c.emitterType, EmitterType::Radial);
    const struct {
        const char* key;
        float actual;
        float expected;
    } floats[] = {
        {"angle", c.angle, 11},
        {"angleVariance", c.angleVariance, 12},
        {"speed", c.speed, 13},
        {"speedVariance", c.speedVariance, 14},
        {"gravityx", c.gravityx, -15},
        {"gravityy", c.gravityy, 16},
        {"radialAcceleration", c.radialAcceleration, 17},
        {"radialAccelVariance", c.radialAccelerationVariance, 18},
        {"tangentialAcceleration", c.tangentialAcceleration, -19},
        {"tangentialAccelVariance", c.tangentialAccelerationVariance, 20},
        {"particleLifespan", c.particleLifespan, 2.25f},
        {"particleLifespanVariance", c.particleLifespanVariance, 0.5f},
        {"startParticleSize", c.startParticleSize, 21},
        {"startParticleSizeVariance", c.startParticleSizeVariance, 22},
        {"finishParticleSize", c.finishParticleSize, 23},
        {"finishParticleSizeVariance", c.finishParticleSizeVariance, 24},
        {"startColorRed", c.startColor.r, 0.1f},
        {"startColorGreen", c.startColor.g, 0.2f},
        {"startColorBlue", c.startColor.b, 0.3f},
        {"startColorAlpha", c.startColor.a, 0.4f},
        {"startColorVarianceRed", c.startColorVariance.r, 0.01f},
        {"startColorVarianceGreen", c.startColorVariance.g, 0.02f},
        {"startColorVarianceBlue", c.startColorVariance.b, 0.03f},
        {"startColorVarianceAlpha", c.startColorVariance.a, 0.04f},
        {"finishColorRed", c.finishColor.r, 0.5f},
        {"finishColorGreen", c.finishColor.g, 0.6f},
        {"finishColorBlue", c.finishColor.b, 0.7f},
        {"finishColorAlpha", c.finishColor.a, 0.8f},
        {"finishColorVarianceRed", c.finishColorVariance.r, 0.05f},
        {"finishColorVarianceGreen", c.finishColorVariance.g, 0.06f},
        {"finishColorVarianceBlue", c.finishColorVariance.b, 0.07f},
        {"finishColorVarianceAlpha", c.finishColorVariance.a, 0.08f},
        {"sourcePositionVariancex", c.sourcePositionVariancex, 25},
        {"sourcePositionVariancey", c.sourcePositionVariancey, 26},
        {"rotationStart", c.rotationStart, 27},
        {"rotationStartVariance", c.rotationStartVariance, 28},
        {"rotationEnd", c.rotationEnd, 29},
        {"rotationEndVariance", c.rotationEndVariance, 30},
        {"maxRadius", c.maxRadius, 31},
        {"maxRadiusVariance", c.maxRadiusVariance, 32},
        {"minRadius", c.minRadius, 33},
        {"minRadiusVariance", c.minRadiusVariance, 34},
        {"rotatePerSecond", c.rotatePerSecond, 35},
        {"rotatePerSecondVariance", c.rotatePerSecondVariance, 36},
    };
    for (const auto& f : floats) EXPECT_FLOAT_EQ(f.actual, f.expected) << f.key;
    EXPECT_EQ(c.blendFunc, (BlendFunc{blend::kSrcAlpha, blend::kOne}));
    // The characters XML escapes arrive as themselves in the name.
    EXPECT_EQ(c.textureFileName, "spark & glow <1>.png");
    // The only warning is the picture that is not packaged.
    ASSERT_EQ(warnings().size(), 1u);
    EXPECT_NE(warnings()[0].find("spark & glow <1>.png"), std::string::npos);
}

// Each acceleration variance has two spellings in the files designers save; each alone must
// land in its own field and leave the other one alone.
TEST_F(ParticlesTest, EitherSpellingOfAnAccelerationVarianceReadsIntoItsField) {
    // The variance that is not named must stay at 0, which catches a spelling wired to the wrong
    // field.
    const struct {
        const char* key;
        float radial;
        float tangential;
    } cases[] = {
        {"radialAccelVariance", 5, 0},
        {"radialAccelerationVariance", 5, 0},
        {"tangentialAccelVariance", 0, 5},
        {"tangentialAccelerationVariance", 0, 5},
    };
    for (const auto& c : cases) {
        // The file is made in memory with that single key, so nothing else in it can fill the
        // field.
        const std::string text =
            std::string("<plist><dict><key>") + c.key + "</key><real>5</real></dict></plist>";
        EmitterConfig config = parseEmitterConfig("one_key.plist", {text.begin(), text.end()});
        EXPECT_EQ(config.radialAccelerationVariance, c.radial) << c.key;
        EXPECT_EQ(config.tangentialAccelerationVariance, c.tangential) << c.key;
        // The acceleration itself has a key that begins the same way, and must not pick up its
        // variance's value.
        EXPECT_EQ(config.radialAcceleration, 0) << c.key;
        EXPECT_EQ(config.tangentialAcceleration, 0) << c.key;
    }
    // Neither the second spelling nor the many missing keys are worth a warning.
    EXPECT_TRUE(warnings().empty());
}

// Each value is taken only where it makes sense: counts within the limit, a known emitter type,
// a blend factor GL knows, sizes and colours not below zero, numbers a float holds, text for
// names. Any other keeps the default, and the one warning names the key.
TEST_F(ParticlesTest, AValueThatCannotBeUsedKeepsTheDefaultAndIsNamed) {
    using Field = double (*)(const EmitterConfig&);
    // These lambdas capture nothing, so they become plain function pointers, and they return
    // double so that one table can hold counts, types, factors and sizes.
    const Field count = [](const EmitterConfig& c) { return double(c.maxParticles); };
    const Field type = [](const EmitterConfig& c) { return double(int(c.emitterType)); };
    const Field source = [](const EmitterConfig& c) { return double(c.blendFunc.src); };
    const Field destination = [](const EmitterConfig& c) { return double(c.blendFunc.dst); };
    const Field lifespan = [](const EmitterConfig& c) { return double(c.particleLifespan); };
    const Field red = [](const EmitterConfig& c) { return double(c.startColor.r); };
    const Field speed = [](const EmitterConfig& c) { return double(c.speed); };
    // A name is compared by its length: "dot.png" is 7, and the data ZG90 is 4 because its text is
    // taken undecoded.
    const Field name = [](const EmitterConfig& c) { return double(c.textureFileName.size()); };
    // The rows stand at the edges: 10000 particles are taken and 10001 are not; the blend factors
    // are 0, 1 and 768 to 775, with 2, 767 and 776 refused. 1e39 is a good double but larger than
    // a float can hold, which ends near 3.4e38, and so is refused like nan.
    const struct {
        const char* key;
        const char* value;
        Field field;
        bool taken;
        double expected;  // when taken
    } cases[] = {
        {"maxParticles", "<integer>0</integer>", count, true, 0},
        {"maxParticles", "<integer>10000</integer>", count, true, 10000},
        {"maxParticles", "<integer>10001</integer>", count, false, 0},
        {"maxParticles", "<integer>-1</integer>", count, false, 0},
        {"maxParticles", "<true/>", count, true, 1},
        {"maxParticles", "<string>9</string>", count, false, 0},
        {"emitterType", "<integer>1</integer>", type, true, 1},
        {"emitterType", "<integer>0</integer>", type, true, 0},
        {"emitterType", "<integer>2</integer>", type, false, 0},
        {"emitterType", "<real>0.5</real>", type, false, 0},
        {"emitterType", "<integer>-1</integer>", type, false, 0},
        {"blendFuncSource", "<integer>0</integer>", source, true, 0},
        {"blendFuncSource", "<integer>1</integer>", source, true, 1},
        {"blendFuncSource", "<integer>768</integer>", source, true, 768},
        {"blendFuncSource", "<integer>775</integer>", source, true, 775},
        {"blendFuncSource", "<integer>2</integer>", source, false, 0},
        {"blendFuncSource", "<integer>767</integer>", source, false, 0},
        {"blendFuncSource", "<integer>776</integer>", source, false, 0},
        {"blendFuncDestination", "<integer>772</integer>", destination, true, 772},
        {"blendFuncDestination", "<integer>3</integer>", destination, false, 0},
        {"particleLifespan", "<real>0</real>", lifespan, true, 0},
        {"particleLifespan", "<real>-0.5</real>", lifespan, false, 0},
        {"startColorRed", "<real>0.25</real>", red, true, 0.25},
        {"startColorRed", "<real>-0.25</real>", red, false, 0},
        {"speed", "<real>-3</real>", speed, true, -3},
        {"speed", "<real>1e39</real>", speed, false, 0},
        {"speed", "<real>nan</real>", speed, false, 0},
        {"speed", "<string>fast</string>", speed, false, 0},
        {"textureFileName", "<string>dot.png</string>", name, true, 7},
        {"textureFileName", "<data>ZG90</data>", name, true, 4},
        {"textureFileName", "<integer>7</integer>", name, false, 0},
        {"textureFileName", "<dict/>", name, false, 0},
    };
    int file = 0;
    for (const auto& c : cases) {
        // Each row counts its own warnings, so those of the row before must be gone.
        lines.clear();
        const std::string text =
            std::string("<plist><dict><key>") + c.key + "</key>" + c.value + "</dict></plist>";
        // A file is warned about once: each case is a file of its own.
        const std::string fileName = "value" + std::to_string(++file) + ".plist";
        EmitterConfig config = parseEmitterConfig(fileName, {text.begin(), text.end()});
        const std::string what = std::string(c.key) + " " + c.value;
        // For a refused value the expectation is taken from a fresh config, so the row stays right
        // if the default changes.
        EXPECT_DOUBLE_EQ(c.field(config), c.taken ? c.expected : c.field(EmitterConfig{})) << what;
        // A picture that is not there is warned about too; only the values' line counts here.
        std::vector<std::string> bad;
        for (const std::string& line : warnings()) {
            if (line.find("bad values") != std::string::npos) bad.push_back(line);
        }
        // A value that is taken must leave no such line; one that is refused must leave exactly
        // one, naming the file and the key.
        if (c.taken) {
            EXPECT_TRUE(bad.empty()) << what;
        } else {
            ASSERT_EQ(bad.size(), 1u) << what;
            EXPECT_NE(bad[0].find(fileName), std::string::npos) << bad[0];
            EXPECT_NE(bad[0].find(std::string("bad values: ") + c.key), std::string::npos)
                << bad[0];
        }
    }
    // Every bad key is named, in the order of the file's reading, on one line.
    lines.clear();
    // Two bad keys with a good one after them: the bad ones must not end the reading.
    const std::string two =
        "<dict><key>speed</key><real>nan</real><key>maxParticles</key><integer>-4</integer>"
        "<key>emitterType</key><integer>1</integer></dict>";
    EmitterConfig both = parseEmitterConfig("two_bad.plist", {two.begin(), two.end()});
    // The good key is still taken, so a bad value costs only itself.
    EXPECT_EQ(int(both.emitterType), 1);
    ASSERT_EQ(warnings().size(), 1u);
    EXPECT_NE(warnings()[0].find("bad values: speed, maxParticles"), std::string::npos)
        << warnings()[0];
    // A file whose top value is no dictionary keeps every default.
    lines.clear();
    // Well-formed XML that is no particle file: the parser accepts it, and the refusal comes from
    // the reader of the config.
    const std::string list = "<plist><array><integer>1</integer></array></plist>";
    EmitterConfig none = parseEmitterConfig("list.plist", {list.begin(), list.end()});
    EXPECT_EQ(none.maxParticles, EmitterConfig{}.maxParticles);
    ASSERT_EQ(warnings().size(), 1u);
    EXPECT_NE(warnings()[0].find("the top value is not a dictionary"), std::string::npos)
        << warnings()[0];
}

TEST_F(ParticlesTest, MissingKeysKeepDefaultsQuietly) {
    EmitterConfig c = parseFixture("missing_keys.plist");
    // Compared with a fresh config and not with numbers, for the fields whose default is free to
    // change.
    EmitterConfig d;
    EXPECT_EQ(c.maxParticles, 7);
    EXPECT_EQ(c.speed, 42);
    EXPECT_EQ(c.duration, d.duration);
    EXPECT_EQ(c.particleLifespan, d.particleLifespan);
    // With no finish size given, -1 stays in the field, and a particle then keeps its start size:
    // DrawsOneBatchOfPremultipliedQuads sets only the start size 10 and still finds quads 10 wide
    // after three frames.
    EXPECT_EQ(c.finishParticleSize, -1);
    EXPECT_EQ(c.blendFunc, d.blendFunc);
    // The same object and not just an equal picture: the soft dot is shared.
    EXPECT_EQ(c.texture, softDotTexture());
    EXPECT_TRUE(warnings().empty());
}

// Both damaged files name maxParticles 7 and speed 42 before the damage: neither may survive.
TEST_F(ParticlesTest, DamagedFilesFallBackWithOneWarning) {
    // Damaged XML loses the whole file and gives the default 50 particles and speed 0. One bad
    // value loses only that key: the negative count keeps speed 42, and the nan speed keeps 7
    // particles.
    const struct {
        const char* file;
        int maxParticles;
        float speed;
        const char* why;
    } cases[] = {
        {"malformed_xml.plist", 50, 0, "line 7"},
        {"truncated.plist", 50, 0, "end of file"},
        {"negative_count.plist", 50, 42, "maxParticles"},
        {"nan_value.plist", 7, 0, "speed"},
    };
    for (const auto& c : cases) {
        lines.clear();
        auto system = add(ParticleSystem::create(c.file));
        EXPECT_EQ(system->config().maxParticles, c.maxParticles) << c.file;
        EXPECT_EQ(system->config().speed, c.speed) << c.file;
        auto seen = warnings();
        // However the file is damaged it is reported once, with its name and the reason.
        ASSERT_EQ(seen.size(), 1u) << c.file;
        EXPECT_NE(seen[0].find(c.file), std::string::npos) << seen[0];
        EXPECT_NE(seen[0].find(c.why), std::string::npos) << seen[0];
        // Half a second is enough for the first births, so a damaged file still gives an emitter
        // that shows something.
        frames(30);
        EXPECT_GT(system->particleCount(), 0u) << c.file;
    }
}

TEST_F(ParticlesTest, MissingFileGivesAWorkingDefaultEmitter) {
    auto system = add(ParticleSystem::create("no_such_file.plist"));
    ASSERT_EQ(warnings().size(), 1u);
    EXPECT_NE(warnings()[0].find("no_such_file.plist"), std::string::npos);
    // create gives a real system for a file that is not there, so its callers need no other path.
    EXPECT_STREQ(system->nodeClass(), "Particles");
    frames(30);
    EXPECT_EQ(system->particleCount(), 25u);  // 50 per second for half a second
}

// The size tells which picture was chosen: 8 by 4 is the embedded one, 64 by 64 the placeholder
// for a named file that is missing, and 32 by 32 the soft dot. The dot comes with a warning when
// the embedded data is broken and quietly when the file names no picture.
TEST_F(ParticlesTest, PictureChoice) {
    const struct {
        const char* file;
        int width, height;
        bool placeholder;
        const char* warningNames;  // null: no warning
    } cases[] = {
        {"embedded_texture.plist", 8, 4, false, nullptr},
        {"embedded_texture_zlib.plist", 8, 4, false, nullptr},
        {"missing_texture_file.plist", 64, 64, true, "no_such_picture.png"},
        {"broken_embedded_texture.plist", 32, 32, false, "broken_embedded_texture.plist"},
        {"missing_keys.plist", 32, 32, false, nullptr},
    };
    for (const auto& c : cases) {
        lines.clear();
        auto texture = parseFixture(c.file).texture;
        ASSERT_TRUE(texture) << c.file;
        EXPECT_EQ(texture->width(), c.width) << c.file;
        EXPECT_EQ(texture->height(), c.height) << c.file;
        EXPECT_EQ(texture->isPlaceholder(), c.placeholder) << c.file;
        auto seen = warnings();
        // A row without a name expects silence, and the others exactly one warning.
        ASSERT_EQ(seen.size(), c.warningNames ? 1u : 0u) << c.file;
        if (c.warningNames) {
            EXPECT_NE(seen[0].find(c.warningNames), std::string::npos) << seen[0];
        }
    }
}

// A particle file in a subfolder names its picture relative to itself; the picture beside it
// wins over one of that name at the top, which is used when there is none beside it.
TEST_F(ParticlesTest, APictureBesideTheFileWinsOverOneAtTheTop) {
    const fs::path folder =
        fs::temp_directory_path() / ("booboo-particle-pictures-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "sub");
    // One pixel in red, green, blue and alpha, enough for a file that decodes.
    const std::vector<uint8_t> red{255, 0, 0, 255}, green{0, 255, 0, 255};
    ASSERT_TRUE(writePng(folder / "dot.png", green, 1, 1));
    ASSERT_TRUE(writePng(folder / "top.png", green, 1, 1));
    ASSERT_TRUE(writePng(folder / "sub" / "dot.png", red, 1, 1));
    // From here on names are looked up in the temporary folder and not among the fixtures.
    assets().setRoot(folder);
    const struct {
        const char* file;
        const char* picture;
        const char* used;
    } cases[] = {
        {"sub/fire.plist", "dot.png", "sub/dot.png"},
        {"sub/fire.plist", "top.png", "top.png"},
        {"fire.plist", "dot.png", "dot.png"},
    };
    for (const auto& c : cases) {
        // Only the picture's name is set and the particle file need not exist:
        // resolveEmitterTexture uses its name just for the folder.
        EmitterConfig config;
        config.textureFileName = c.picture;
        auto texture = resolveEmitterTexture(config, c.file);
        ASSERT_TRUE(texture);
        // The texture's name is its path from the root, which tells the two files called dot.png
        // apart.
        EXPECT_EQ(texture->name(), c.used) << c.file << " " << c.picture;
        EXPECT_FALSE(texture->isPlaceholder()) << c.used;
    }
    // In the second row nothing lies beside the file. That first look must stay silent, since the
    // picture is found at the top.
    EXPECT_TRUE(warnings().empty());
    // The root goes back to the fixtures before the folder it points at is deleted.
    assets().setRoot(kDataDir);
    fs::remove_all(folder);
}

TEST_F(ParticlesTest, EmbeddedPictureIsThePicture) {
    auto texture = parseFixture("embedded_texture.plist").texture;
    // Eight by four pixels of four bytes each: 128 bytes.
    ASSERT_EQ(texture->pixels().size(), 8u * 4u * 4u);
    const uint8_t* left = &texture->pixels()[0];
    // Pixel 7 of the first row, its last, begins at byte 28.
    const uint8_t* right = &texture->pixels()[7 * 4];
    // Opaque, so premultiplying leaves the colour as it was.
    EXPECT_EQ(std::vector<int>(left, left + 4), (std::vector<int>{255, 128, 0, 255}));
    // Half-transparent white, premultiplied like every picture.
    EXPECT_EQ(std::vector<int>(right, right + 4), (std::vector<int>{128, 128, 128, 128}));
}

// One particle is born each frame; the first has moved for 30 frames after 31.
TEST_F(ParticlesTest, GravityParticleFlies) {
    auto system = add(ParticleSystem::create("gravity_basic.plist"));
    frames(31);
    ASSERT_EQ(system->particleCount(), 31u);
    Vec2 p = system->particles().front().position;
    float t = 0.5f;
    // At 100 a second for half a second the particle is at 50; nothing pulls it sideways.
    EXPECT_NEAR(p.x, 100 * t, 1e-3);
    // Stepping by frames lands within a frame's worth of the exact fall.
    EXPECT_NEAR(p.y, -0.5f * 100 * t * t, 100 * kDt * t);
    EXPECT_LT(p.y, 0);
}

TEST_F(ParticlesTest, RadialParticleCirclesInwards) {
    auto system = add(ParticleSystem::create("radial_basic.plist"));
    // A particle just born has not turned yet, so it is at the full radius on the x axis.
    frames(1);
    EXPECT_NEAR(system->particles().front().position.x, 100, 1e-3);
    frames(30);
    Vec2 p = system->particles().front().position;
    // Half its life: 45° round at 90°/s, the radius halved.
    float expected = 50 * std::sqrt(0.5f);
    EXPECT_NEAR(p.x, expected, 1e-2);
    EXPECT_NEAR(p.y, expected, 1e-2);
}

TEST_F(ParticlesTest, RadialAndTangentialAccelerationPushOutAndAround) {
    EmitterConfig c;
    // One particle over a life of one second means one birth a second, so exactly one particle is
    // there to follow.
    c.maxParticles = 1;
    c.sourcePositionVariancex = 10;  // born on the x axis, off the origin
    c.radialAcceleration = 100;
    c.tangentialAcceleration = 100;
    auto system = add(ParticleSystem::createWithConfig(c));
    // The first birth comes only after a full second at this rate.
    frames(60);
    ASSERT_EQ(system->particleCount(), 1u);
    Vec2 born = system->particles().front().position;
    // At the origin there would be no direction to be pushed in, and the checks below would mean
    // nothing.
    ASSERT_NE(born.x, 0);
    frames(10);
    Vec2 later = system->particles().front().position;
    // The particle may be born on either side, so the distance is compared and not the coordinate.
    EXPECT_GT(std::abs(later.x), std::abs(born.x));
    // Counter-clockwise: right of the origin it is pushed up, left of it down.
    EXPECT_GT(later.y * born.x, 0);
}

// The rate is maxParticles divided by the lifespan, so a full emitter replaces just what dies: 30
// over 1 second gives 5 in 10 frames, and 10 over 2 seconds gives 5 in 60. A lifespan of zero must
// show nothing.
TEST_F(ParticlesTest, EmissionFollowsTheRate) {
    const struct {
        int maxParticles;
        float lifespan;
        int frames;
        size_t alive;
    } cases[] = {
        {30, 1, 10, 5},    // 30 per second
        {30, 1, 60, 30},   // full
        {30, 1, 120, 30},  // as many born as die
        {10, 2, 60, 5},    // 5 per second
        {10, 0, 60, 0},    // no lifespan, nothing shown
        {0, 1, 60, 0},
    };
    for (const auto& c : cases) {
        // A new engine for each row, so no time or system is carried over from the row before.
        installEngine(std::make_unique<Engine>());
        EmitterConfig config;
        config.maxParticles = c.maxParticles;
        config.particleLifespan = c.lifespan;
        // It is not added to a scene: the engine's frames drive a system from its creation on.
        auto system = ParticleSystem::createWithConfig(config);
        frames(c.frames);
        EXPECT_EQ(system->particleCount(), c.alive)
            << c.maxParticles << " over " << c.lifespan << " s, " << c.frames << " frames";
    }
}

TEST_F(ParticlesTest, DurationEndsEmissionAndParticlesRunOut) {
    EmitterConfig c;
    c.maxParticles = 60;
    c.duration = 0.5f;
    auto system = add(ParticleSystem::createWithConfig(c));
    // At 60 a second one particle is born each frame, and the half second is over at frame 30, not
    // at 29.
    frames(29);
    EXPECT_TRUE(system->isActive());
    frames(1);
    EXPECT_FALSE(system->isActive());
    EXPECT_EQ(system->particleCount(), 30u);
    // Each particle lives 60 frames. At frame 75 those born in the first 15 frames are gone and 15
    // are left, and at frame 90 the last one goes.
    frames(45);
    EXPECT_EQ(system->particleCount(), 15u);
    frames(15);
    EXPECT_EQ(system->particleCount(), 0u);
    // A system that has finished stays in the scene; taking it out is left to whoever added it.
    EXPECT_EQ(system->parent(), scene.get());
}

TEST_F(ParticlesTest, ForeverRunsUntilStopped) {
    auto system = add(ParticleSystem::create("gravity_basic.plist"));
    // Ten seconds, many lifetimes, and the number still stands at the file's limit of 60.
    frames(600);
    EXPECT_TRUE(system->isActive());
    EXPECT_EQ(system->particleCount(), 60u);
    system->stopSystem();
    EXPECT_FALSE(system->isActive());
    // Stopping ends the births only. The living run out at their own age, one each frame, so half
    // are left after half a second.
    frames(30);
    EXPECT_EQ(system->particleCount(), 30u);
    frames(30);
    EXPECT_EQ(system->particleCount(), 0u);
    EXPECT_EQ(system->parent(), scene.get());
}

// Builds everything anew for the seed it is given, so that two calls have nothing in common but
// the seed.
std::vector<Vec2> positionsAfterOneSecond(uint64_t seed) {
    installEngine(std::make_unique<Engine>());
    // The seed is set before the system exists, so no random number is drawn ahead of it.
    engine::engine().random().reseed(seed);
    EmitterConfig c;
    // Angle, speed and place all vary, so many random numbers go into each position and a
    // difference in their order shows.
    c.angleVariance = 180;
    c.speed = 50;
    c.speedVariance = 40;
    c.sourcePositionVariancex = 20;
    auto system = ParticleSystem::createWithConfig(c);
    for (int i = 0; i < 60; ++i) engine::engine().stepFrame(kDt);
    std::vector<Vec2> positions;
    for (const Particle& p : system->particles()) positions.push_back(p.position);
    return positions;
}

TEST_F(ParticlesTest, SameSeedSamePositions) {
    auto first = positionsAfterOneSecond(7);
    EXPECT_EQ(first.size(), 50u);
    // Compared exactly, with no tolerance: the same seed has to repeat every step.
    EXPECT_EQ(positionsAfterOneSecond(7), first);
    // Another seed must differ, or the check above would also pass with the seed ignored.
    EXPECT_NE(positionsAfterOneSecond(8), first);
}

TEST_F(ParticlesTest, DrawsOneBatchOfPremultipliedQuads) {
    EmitterConfig c;
    c.maxParticles = 60;
    c.startParticleSize = 10;
    // Start and finish are the same colour, so the age of a particle does not matter to the
    // colours below.
    c.startColor = c.finishColor = {1, 0.5f, 0, 0.5f};
    auto system = add(ParticleSystem::createWithConfig(c));
    system->setPosition(100, 50);
    frames(3);
    RecordingRenderer renderer;
    DrawContext ctx{&renderer, nullptr};
    // Visiting the scene applies the node's position, which a direct draw leaves out.
    scene->visit(ctx, Transform{});
    ASSERT_EQ(renderer.batches.size(), 1u);
    const auto& batch = renderer.batches[0];
    EXPECT_EQ(batch.texture, softDotTexture().get());
    // The config's default blend comes out as the premultiplied one, which suits the colours
    // checked below.
    EXPECT_EQ(batch.blend, blend::kPremultiplied);
    ASSERT_EQ(batch.quads.size(), 3u);
    const Quad& q = batch.quads[0];
    // The particles move with the node: the emitter's origin is the node's position.
    EXPECT_FLOAT_EQ(q.corners[0].x, 95);
    EXPECT_FLOAT_EQ(q.corners[0].y, 45);
    EXPECT_FLOAT_EQ(q.corners[3].x, 105);
    EXPECT_FLOAT_EQ(q.corners[3].y, 55);
    // Colour times alpha: red 1 at 0.5 is 127.5, rounded to 128, green 0.5 at 0.5 is 64, and the
    // alpha itself is 128.
    EXPECT_EQ(q.corners[0].color, (Color4B{128, 64, 0, 128}));
    // The picture upright: corners bottom-left, bottom-right, top-left, top-right, v down.
    const float xs[] = {95, 105, 95, 105}, ys[] = {45, 45, 55, 55};
    const float us[] = {0, 1, 0, 1}, vs[] = {1, 1, 0, 0};
    // All four corners are checked, because two of them changed over would twist the quad and
    // leave its size the same.
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(q.corners[i].x, xs[i]) << i;
        EXPECT_FLOAT_EQ(q.corners[i].y, ys[i]) << i;
        EXPECT_EQ(q.corners[i].u, us[i]) << i;
        EXPECT_EQ(q.corners[i].v, vs[i]) << i;
        EXPECT_EQ(q.corners[i].color, q.corners[0].color) << i;
    }
    // The node's opacity scales the particle's, premultiplied.
    system->setOpacity(128);
    // A new recorder, so the batch of the first visit is not counted again.
    RecordingRenderer faded;
    DrawContext fadedCtx{&faded, nullptr};
    scene->visit(fadedCtx, Transform{});
    ASSERT_EQ(faded.batches.size(), 1u);
    // An opacity of 128 is about half, and alpha and colours go down together: 128, 64, 0 becomes
    // 64, 32, 0.
    EXPECT_EQ(faded.batches[0].quads[0].corners[0].color, (Color4B{64, 32, 0, 64}));
}

// A file that names no colours: particles are born opaque white and fade out as they age.
TEST_F(ParticlesTest, WithoutColoursParticlesFadeFromWhiteToNothing) {
    EmitterConfig c;
    c.maxParticles = 60;  // one a frame over a life of a second
    c.startParticleSize = 10;
    auto system = add(ParticleSystem::createWithConfig(c));
    // The first quad belongs to the particle born first. Each call draws again, so it gives the
    // colour at that moment.
    auto oldest = [&] { return drawnQuads(*system).at(0).corners[0].color; };
    frames(1);
    EXPECT_EQ(oldest(), (Color4B{255, 255, 255, 255})) << "just born";
    frames(30);
    // Only the alpha falls and the white stays white: premultiplied by one half, each channel is
    // 128. If the colour faded as well, the channels would be at 64.
    EXPECT_EQ(oldest(), (Color4B{128, 128, 128, 128})) << "half its life";
}

// Radial and tangential acceleration push away from and around the emitter's origin; a
// particle right at the origin has no direction to go, and stays.
TEST_F(ParticlesTest, AParticleAtTheOriginIsPushedNowhere) {
    // Without a speed or a spread of places the particles are born exactly at the origin, where
    // the direction outwards has no length to divide by.
    EmitterConfig c;
    c.maxParticles = 60;
    c.startParticleSize = 2;
    c.radialAcceleration = 100;
    c.tangentialAcceleration = 100;
    auto system = add(ParticleSystem::createWithConfig(c));
    frames(20);
    const Quad q = drawnQuads(*system).at(0);
    // The middle between two opposite corners is the particle's place; a division by zero would
    // make it nan and fail here.
    EXPECT_FLOAT_EQ((q.corners[0].x + q.corners[3].x) / 2, 0);
    EXPECT_FLOAT_EQ((q.corners[0].y + q.corners[3].y) / 2, 0);
}

TEST_F(ParticlesTest, RotationTurnsTheQuadClockwise) {
    EmitterConfig c;
    c.maxParticles = 60;
    c.startParticleSize = 10;
    // The same angle at both ends, so the quad does not turn further with age.
    c.rotationStart = c.rotationEnd = 90;
    auto system = add(ParticleSystem::createWithConfig(c));
    frames(1);
    // A quarter turn clockwise takes the bottom-left corner to the top-left.
    const QuadVertex bottomLeft = drawnQuads(*system).at(0).corners[0];
    // The corner starts at -5, -5. Clockwise it goes to -5, 5, while the other way round it would
    // be at 5, -5.
    EXPECT_NEAR(bottomLeft.x, -5, 1e-4);
    EXPECT_NEAR(bottomLeft.y, 5, 1e-4);
}

// The pictures' colours already hold their alpha. Multiplying by the source alpha again would
// darken them, 0.5 becoming 0.25, so that factor is drawn as one; the other factors in the table
// stay as the file has them.
TEST(ParticleBlend, StraightAlphaFactorsBecomePremultiplied) {
    const struct {
        BlendFunc file;
        BlendFunc drawn;
    } cases[] = {
        {{blend::kSrcAlpha, blend::kOneMinusSrcAlpha}, {blend::kOne, blend::kOneMinusSrcAlpha}},
        {{blend::kSrcAlpha, blend::kOne}, {blend::kOne, blend::kOne}},
        {{blend::kOne, blend::kOneMinusSrcAlpha}, {blend::kOne, blend::kOneMinusSrcAlpha}},
        {{blend::kDstColor, blend::kZero}, {blend::kDstColor, blend::kZero}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(drawBlendFor(c.file), c.drawn) << c.file.src << " " << c.file.dst;
    }
}

}  // namespace
