#include "tests/game/GameRun.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace gamerun {

namespace fs = std::filesystem;

namespace {

const Json& nullJson() {
    static const Json null;
    return null;
}

std::string shellQuoted(const std::string& arg) {
    std::string out = "'";
    for (char c : arg) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

// A recursive-descent reader for the dump's JSON (the writer's own output, so no surprises).
class JsonReader {
  public:
    explicit JsonReader(std::string_view text) : text_(text) {}

    bool read(Json& out) {
        if (!value(out)) return false;
        skipSpace();
        return pos_ == text_.size();
    }

  private:
    bool value(Json& out) {
        skipSpace();
        if (pos_ >= text_.size()) return false;
        char c = text_[pos_];
        if (c == '{') return object(out);
        if (c == '[') return array(out);
        if (c == '"') {
            out.kind_ = Json::Kind::String;
            return string(out.string_);
        }
        if (literal("true")) return set(out, Json::Kind::Bool, true);
        if (literal("false")) return set(out, Json::Kind::Bool, false);
        if (literal("null")) return set(out, Json::Kind::Null, false);
        return number(out);
    }

    static bool set(Json& out, Json::Kind kind, bool flag) {
        out.kind_ = kind;
        out.boolean_ = flag;
        return true;
    }

    bool literal(std::string_view word) {
        if (text_.substr(pos_, word.size()) != word) return false;
        pos_ += word.size();
        return true;
    }

    bool number(Json& out) {
        const std::string rest(text_.substr(pos_, 64));
        char* end = nullptr;
        out.number_ = std::strtod(rest.c_str(), &end);
        if (end == rest.c_str()) return false;
        pos_ += static_cast<size_t>(end - rest.c_str());
        out.kind_ = Json::Kind::Number;
        return true;
    }

    bool string(std::string& out) {
        ++pos_;  // opening quote
        while (pos_ < text_.size() && text_[pos_] != '"') {
            char c = text_[pos_++];
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos_ >= text_.size()) return false;
            char e = text_[pos_++];
            switch (e) {
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'u': {
                    unsigned code = std::stoul(std::string(text_.substr(pos_, 4)), nullptr, 16);
                    pos_ += 4;
                    out += code < 0x80 ? static_cast<char>(code) : '?';
                    break;
                }
                default:
                    out += e;
            }
        }
        if (pos_ >= text_.size()) return false;
        ++pos_;
        return true;
    }

    bool array(Json& out) {
        out.kind_ = Json::Kind::Array;
        ++pos_;
        skipSpace();
        if (pos_ < text_.size() && text_[pos_] == ']') return ++pos_, true;
        while (true) {
            Json item;
            if (!value(item)) return false;
            out.items_.push_back(std::move(item));
            skipSpace();
            if (pos_ >= text_.size()) return false;
            if (text_[pos_++] == ']') return true;
            if (text_[pos_ - 1] != ',') return false;
        }
    }

    bool object(Json& out) {
        out.kind_ = Json::Kind::Object;
        ++pos_;
        skipSpace();
        if (pos_ < text_.size() && text_[pos_] == '}') return ++pos_, true;
        while (true) {
            skipSpace();
            std::string key;
            if (pos_ >= text_.size() || text_[pos_] != '"' || !string(key)) return false;
            skipSpace();
            if (pos_ >= text_.size() || text_[pos_++] != ':') return false;
            Json member;
            if (!value(member)) return false;
            out.members_.emplace(std::move(key), std::move(member));
            skipSpace();
            if (pos_ >= text_.size()) return false;
            if (text_[pos_++] == '}') return true;
            if (text_[pos_ - 1] != ',') return false;
        }
    }

    void skipSpace() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    }

    std::string_view text_;
    size_t pos_ = 0;
};

Json Json::parse(std::string_view text) {
    Json out;
    JsonReader reader(text);
    if (!reader.read(out)) return {};
    return out;
}

size_t Json::size() const {
    return kind_ == Kind::Object ? members_.size() : items_.size();
}

const Json& Json::operator[](size_t index) const {
    return index < items_.size() ? items_[index] : nullJson();
}

const Json& Json::operator[](std::string_view key) const {
    auto it = members_.find(key);
    return it != members_.end() ? it->second : nullJson();
}

bool Json::has(std::string_view key) const {
    return members_.find(key) != members_.end();
}

const Json& RunResult::lastDump() const {
    return dumps.empty() ? nullJson() : dumps.back();
}

std::vector<std::string> RunResult::linesWith(std::string_view text) const {
    std::vector<std::string> out;
    for (const auto& line : lines) {
        if (!line.starts_with('{') && line.find(text) != std::string::npos) out.push_back(line);
    }
    return out;
}

std::vector<double> RunResult::timesOf(std::string_view text) const {
    std::vector<double> times;
    for (const auto& line : linesWith(text)) {
        if (line.starts_with('[')) times.push_back(std::strtod(line.c_str() + 1, nullptr));
    }
    return times;
}

double RunResult::timeOf(std::string_view text) const {
    auto times = timesOf(text);
    return times.empty() ? -1 : times.front();
}

std::string makeTempDir(const std::string& tag) {
    std::string pattern = (fs::temp_directory_path() / ("booboo-" + tag + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) return fs::temp_directory_path().string();
    return pattern;
}

RunResult runGame(const std::string& script, const std::vector<std::string>& args) {
    const fs::path dir = makeTempDir("run");
    const fs::path scriptFile = dir / "run.script";
    const fs::path errFile = dir / "stderr.txt";
    std::ofstream(scriptFile) << script;

    std::string command = shellQuoted(BOOBOO_BINARY) + " --headless";
    for (const auto& arg : args) command += " " + shellQuoted(arg);
    command += " --script " + shellQuoted(scriptFile.string());
    command += " 2>" + shellQuoted(errFile.string());

    RunResult result;
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        int status = pclose(pipe);
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    result.lines = splitLines(out);
    result.errors = splitLines(readFile(errFile));
    for (const auto& line : result.lines) {
        if (line.starts_with('{')) result.dumps.push_back(Json::parse(line));
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return result;
}

RunResult runScriptFile(const std::string& relativePath, const std::vector<std::string>& args) {
    return runGame(readFile(fs::path(BOOBOO_SCRIPTS) / relativePath), args);
}

const Json* findNode(const Json& node, std::string_view name) {
    if (node["name"].string() == name) return &node;
    for (const Json& child : node["children"].items()) {
        if (const Json* found = findNode(child, name)) return found;
    }
    return nullptr;
}

const Json* findLayer(const Json& dump, std::string_view cls) {
    for (const Json& layer : dump["layers"].items()) {
        if (layer["class"].string() == cls) return &layer;
    }
    return nullptr;
}

}  // namespace gamerun
