/*
 * Builds an EmitterConfig by overwriting its defaults with the values of a property list.
 * parseEmitterConfig parses the bytes and hands a top-level dictionary to KeyReader, which walks
 * the key tables and writes accepted values straight into the config through member pointers. A
 * missing or refused key leaves its field alone, and the refused ones are gathered into a single
 * report. The texture is resolved last, on every path, so a file that failed to parse still gets
 * the default picture.
 */
#include "engine/particles/EmitterConfig.h"

#include <cmath>
#include <string_view>

#include "engine/assets/AssetLocator.h"
#include "engine/particles/EmitterTexture.h"
#include "engine/particles/PlistParser.h"

namespace engine {

namespace {

// More than any picture on a phone can show; beyond it a file is surely damaged.
constexpr double kMaxParticlesLimit = 10000;

// The limit a key puts on its number; even with Any, readFloat wants a finite float.
enum class Range { Any, NonNegative };

// Ties a key to the float it fills, so a further float key needs just a field and a row in the
// table.
struct FloatKey {
    const char* key;
    float EmitterConfig::*field;
    Range range = Range::Any;
};

using C = EmitterConfig;
// The designer saves the acceleration variances as "...AccelVariance"; both spellings read.
constexpr FloatKey kFloatKeys[] = {
    {"duration", &C::duration},
    {"angle", &C::angle},
    {"angleVariance", &C::angleVariance},
    {"particleLifespan", &C::particleLifespan, Range::NonNegative},
    {"particleLifespanVariance", &C::particleLifespanVariance},
    {"sourcePositionVariancex", &C::sourcePositionVariancex},
    {"sourcePositionVariancey", &C::sourcePositionVariancey},
    {"speed", &C::speed},
    {"speedVariance", &C::speedVariance},
    {"gravityx", &C::gravityx},
    {"gravityy", &C::gravityy},
    {"radialAcceleration", &C::radialAcceleration},
    {"radialAccelVariance", &C::radialAccelerationVariance},
    {"radialAccelerationVariance", &C::radialAccelerationVariance},
    {"tangentialAcceleration", &C::tangentialAcceleration},
    {"tangentialAccelVariance", &C::tangentialAccelerationVariance},
    {"tangentialAccelerationVariance", &C::tangentialAccelerationVariance},
    {"maxRadius", &C::maxRadius},
    {"maxRadiusVariance", &C::maxRadiusVariance},
    {"minRadius", &C::minRadius},
    {"minRadiusVariance", &C::minRadiusVariance},
    {"rotatePerSecond", &C::rotatePerSecond},
    {"rotatePerSecondVariance", &C::rotatePerSecondVariance},
    {"startParticleSize", &C::startParticleSize, Range::NonNegative},
    {"startParticleSizeVariance", &C::startParticleSizeVariance},
    {"finishParticleSize", &C::finishParticleSize},
    {"finishParticleSizeVariance", &C::finishParticleSizeVariance},
    {"rotationStart", &C::rotationStart},
    {"rotationStartVariance", &C::rotationStartVariance},
    {"rotationEnd", &C::rotationEnd},
    {"rotationEndVariance", &C::rotationEndVariance},
};

// The prefix is joined with each channel name of kChannels: "startColor" and "Red" read the key
// "startColorRed" into startColor.r.
struct ColorKey {
    const char* prefix;
    Color4F EmitterConfig::*field;
};

constexpr ColorKey kColorKeys[] = {
    {"startColor", &C::startColor},
    {"startColorVariance", &C::startColorVariance},
    {"finishColor", &C::finishColor},
    {"finishColorVariance", &C::finishColorVariance},
};

constexpr std::pair<const char*, float Color4F::*> kChannels[] = {
    {"Red", &Color4F::r}, {"Green", &Color4F::g}, {"Blue", &Color4F::b}, {"Alpha", &Color4F::a}};

// Compares as double, before any cast, so a fraction such as 1.5 matches no factor and the later
// cast to uint32_t is exact.
bool isBlendFactor(double v) {
    constexpr uint32_t kFactors[] = {blend::kZero,     blend::kOne,
                                     blend::kSrcColor, blend::kOneMinusSrcColor,
                                     blend::kSrcAlpha, blend::kOneMinusSrcAlpha,
                                     blend::kDstAlpha, blend::kOneMinusDstAlpha,
                                     blend::kDstColor, blend::kOneMinusDstColor};
    for (uint32_t f : kFactors) {
        if (v == f) return true;
    }
    return false;
}

// Reads keys into a config, noting the keys whose values cannot be used.
class KeyReader {
  public:
    // Keeps references to both arguments, so the dictionary and the config must outlive the
    // reader.
    KeyReader(const plist::Value& dict, EmitterConfig& config) : dict_(dict), config_(config) {}

    // Rows are read in table order. When a file has both spellings of an acceleration variance,
    // the later row overwrites the earlier one if its value is usable.
    void readAll() {
        for (const FloatKey& k : kFloatKeys) readFloat(k.key, config_.*k.field, k.range);
        for (const ColorKey& c : kColorKeys) {
            for (const auto& [channel, member] : kChannels) {
                // Colour components and their variances may not be negative, but values above 1
                // pass here; varyColor clamps the result when a particle is made.
                readFloat(std::string(c.prefix) + channel, config_.*c.field.*member,
                          Range::NonNegative);
            }
        }
        readCounts();
        readString("textureFileName", config_.textureFileName);
        readString("textureImageData", config_.textureImageData);
    }

    const std::string& badKeys() const { return badKeys_; }

  private:
    void readCounts() {
        // The range is checked on the double, because casting one that does not fit an int is
        // undefined. A fraction is cut off: 50.7 gives 50.
        if (auto n = number("maxParticles",
                            [](double v) { return v >= 0 && v <= kMaxParticlesLimit; })) {
            config_.maxParticles = static_cast<int>(*n);
        }
        // Exactly 0 and 1 pass, the two values EmitterType has, so the cast cannot make an unnamed
        // one.
        if (auto type = number("emitterType", [](double v) { return v == 0 || v == 1; })) {
            config_.emitterType = static_cast<EmitterType>(static_cast<int>(*type));
        }
        // The two halves of the blend function are read apart: a bad source keeps the default
        // source and still lets a good destination through.
        if (auto src = number("blendFuncSource", isBlendFactor)) {
            config_.blendFunc.src = static_cast<uint32_t>(*src);
        }
        if (auto dst = number("blendFuncDestination", isBlendFactor)) {
            config_.blendFunc.dst = static_cast<uint32_t>(*dst);
        }
    }

    void readFloat(const std::string& key, float& field, Range range) {
        auto accept = [range](double v) {
            // Finiteness is tested after narrowing: 1e39 is a finite double but too large for a
            // float, so it is refused rather than stored as infinity.
            return std::isfinite(static_cast<float>(v)) && (range == Range::Any || v >= 0);
        };
        if (auto v = number(key, accept)) field = static_cast<float>(*v);
    }

    // The key's number when it is present and acceptable; a bad one is noted.
    template <class Accept>
    std::optional<double> number(const std::string& key, Accept accept) {
        const plist::Value* value = dict_.find(key);
        if (!value) return std::nullopt;
        std::optional<double> n = value->asNumber();
        // A value without a numeric reading, a NaN and a number the key's own test refuses all end
        // alike: the key is noted and the caller leaves the field as it was.
        if (!n || std::isnan(*n) || !accept(*n)) {
            noteBad(key);
            return std::nullopt;
        }
        return n;
    }

    void readString(const std::string& key, std::string& field) {
        const plist::Value* value = dict_.find(key);
        if (!value) return;
        // Text is taken from string and data values alike and copied unchanged; the base64 of
        // textureImageData is decoded later, when the texture is resolved.
        if (value->type != plist::Value::Type::String && value->type != plist::Value::Type::Data) {
            noteBad(key);
            return;
        }
        field = value->text;
    }

    void noteBad(const std::string& key) {
        // The first bad key brings the heading and later ones a comma, as in "bad values: angle,
        // speed". An empty string therefore means that nothing was refused.
        badKeys_ += badKeys_.empty() ? "bad values: " : ", ";
        badKeys_ += key;
    }

    const plist::Value& dict_;
    EmitterConfig& config_;
    std::string badKeys_;
};

}  // namespace

EmitterConfig parseEmitterConfig(const std::string& fileName, const std::vector<uint8_t>& bytes) {
    EmitterConfig config;
    // A view of the caller's bytes, not a copy.
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    plist::ParseResult parsed = plist::parse(text);
    if (!parsed.root) {
        assets().reportBroken(fileName, parsed.error);
    } else if (parsed.root->type != plist::Value::Type::Dict) {
        assets().reportBroken(fileName, "the top value is not a dictionary");
    } else {
        KeyReader reader(*parsed.root, config);
        reader.readAll();
        if (!reader.badKeys().empty()) assets().reportBroken(fileName, reader.badKeys());
    }
    // Must follow the reading of the keys, since it chooses by textureImageData and
    // textureFileName.
    config.texture = resolveEmitterTexture(config, fileName);
    return config;
}

}  // namespace engine
