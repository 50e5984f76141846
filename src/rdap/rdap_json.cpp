#include "rdap_json.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>

#include "base/text.h"

namespace whois {

namespace {

constexpr bool is_blank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

constexpr bool in(unsigned char b, unsigned char low, unsigned char high) { return b >= low && b <= high; }

// The length of the UTF-8 character at `at` (RFC 3629: no overlong forms,
// no surrogates, nothing past U+10FFFF), or 0 when it is none.
std::size_t utf8_length(std::string_view s, std::size_t at) {
    auto byte = [&](std::size_t i) { return at + i < s.size() ? static_cast<unsigned char>(s[at + i]) : 0; };
    unsigned char b = byte(0);
    auto tails = [&](std::size_t from, std::size_t n) {
        for (std::size_t i = from; i <= n; ++i)
            if (!in(byte(i), 0x80, 0xBF)) return false;
        return true;
    };
    if (in(b, 0xC2, 0xDF)) return tails(1, 1) ? 2 : 0;
    if (b == 0xE0) return in(byte(1), 0xA0, 0xBF) && tails(2, 2) ? 3 : 0;
    if (b == 0xED) return in(byte(1), 0x80, 0x9F) && tails(2, 2) ? 3 : 0;
    if (in(b, 0xE1, 0xEF)) return tails(1, 2) ? 3 : 0;
    if (b == 0xF0) return in(byte(1), 0x90, 0xBF) && tails(2, 3) ? 4 : 0;
    if (b == 0xF4) return in(byte(1), 0x80, 0x8F) && tails(2, 3) ? 4 : 0;
    if (in(b, 0xF1, 0xF3)) return tails(1, 3) ? 4 : 0;
    return 0;
}

// The four hexadecimal digits at `at` as a number, or -1.
long hex4(std::string_view s, std::size_t at) {
    if (at + 4 > s.size()) return -1;
    long v = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        int d = hex_value(s[i]);
        if (d < 0) return -1;
        v = v * 16 + d;
    }
    return v;
}

// A \u escape at `at` (the backslash), a surrogate pair taken whole: its
// code point and length, or -1 when it is no character.
long unicode_escape(std::string_view s, std::size_t at, std::size_t& length) {
    long cp = hex4(s, at + 2);
    length = 6;
    if (cp >= 0xDC00 && cp <= 0xDFFF) return -1;
    if (cp < 0xD800 || cp > 0xDBFF) return cp;
    if (at + 7 >= s.size() || s[at + 6] != '\\' || s[at + 7] != 'u') return -1;
    long low = hex4(s, at + 8);
    if (low < 0xDC00 || low > 0xDFFF) return -1;
    length = 12;
    return 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
}

void append_utf8(std::string& out, long cp) {
    auto put = [&out](long v) { out += static_cast<char>(v); };
    if (cp < 0x80) {
        put(cp);
    } else if (cp < 0x800) {
        put(0xC0 | (cp >> 6));
        put(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        put(0xE0 | (cp >> 12));
        put(0x80 | ((cp >> 6) & 0x3F));
        put(0x80 | (cp & 0x3F));
    } else {
        put(0xF0 | (cp >> 18));
        put(0x80 | ((cp >> 12) & 0x3F));
        put(0x80 | ((cp >> 6) & 0x3F));
        put(0x80 | (cp & 0x3F));
    }
}

// What the byte after a backslash stands for; 0 for \u and for no escape.
char simple_escape(char c) {
    switch (c) {
    case '"':
    case '\\':
    case '/':
        return c;
    case 'b':
        return '\b';
    case 'f':
        return '\f';
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    default:
        return 0;
    }
}

// The raw text of a string with its escapes undone (the text is known good).
std::string unescaped(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size();) {
        if (raw[i] != '\\') {
            out += raw[i++];
        } else if (raw[i + 1] == 'u') {
            std::size_t length = 0;
            append_utf8(out, unicode_escape(raw, i, length));
            i += length;
        } else {
            out += simple_escape(raw[i + 1]);
            i += 2;
        }
    }
    return out;
}

// True when an integer or a fraction is within what a double holds; the
// reading counts one out of range as no JSON, as a tree of doubles would.
// strtod rather than from_chars: libstdc++'s from_chars for a double would
// make the program load libm for its rounding-mode calls (the program never
// sets a locale, so the C locale's decimal point holds).
bool finite_number(std::string_view token) {
    std::string text(token);
    errno = 0;
    static_cast<void>(std::strtod(text.c_str(), nullptr));
    if (errno != ERANGE) return true;
    // Out of range: too small rounds to 0, too large is refused. The
    // decimal exponent tells which: the integer digits, then the exponent.
    std::size_t at = token.find_first_not_of("-0");
    std::size_t point = token.find_first_of(".eE");
    long exponent = static_cast<long>(std::min(point, token.size())) - static_cast<long>(std::min(at, point));
    std::size_t e = token.find_first_of("eE");
    if (e != std::string_view::npos) {
        long written = 0;
        for (char c : token.substr(e + 1))
            if (is_ascii_digit(c)) written = std::min(written * 10 + (c - '0'), 1'000'000L);
        exponent += token.find('-', e) == std::string_view::npos ? written : -written;
    }
    return exponent <= 0;
}

} // namespace

// ---- Reading ------------------------------------------------------------------

// Checks the text value by value, without recursion, and writes the index.
class JsonReader {
public:
    JsonReader(std::string_view text, JsonDocument& doc, std::size_t budget)
        : s_(text), doc_(doc), left_(budget) {}

    AnswerRead run();

private:
    bool value();
    bool after_value();
    bool key();
    bool open(char c);
    bool close();
    bool string();
    bool escape();
    bool number();
    bool literal(std::string_view word);
    void blanks() {
        while (at_ < s_.size() && is_blank(s_[at_])) ++at_;
    }
    bool next_is(char c) const { return at_ < s_.size() && s_[at_] == c; }

    std::string_view s_;
    JsonDocument& doc_;
    std::size_t left_;
    std::size_t at_ = 0;
    // One more than the index entry of the innermost array or object open, 0
    // for none. While open, an entry's end is where it begins and its after
    // is the top_ of its holder: the entries make the stack themselves.
    std::uint32_t top_ = 0;
    bool want_value_ = true; // a value comes next, else a comma or a bracket
    bool over_ = false;
};

AnswerRead JsonReader::run() {
    if (s_.size() >= std::numeric_limits<std::uint32_t>::max()) return AnswerRead::too_big;
    if (s_.substr(0, 3) == "\xEF\xBB\xBF") at_ = 3; // a byte order mark
    // Room for every bracket that may open an array or object, within the
    // budget, so that the index never moves: a vector that grows would
    // hold its old and new copies at once. Room not used is never touched.
    std::size_t opening = 0;
    for (char c : s_) opening += static_cast<std::size_t>((c | 0x20) == '{'); // '[' | 0x20 is '{' too
    doc_.index_.reserve(std::min(opening, left_ / sizeof(JsonDocument::Entry)));
    bool good = value();
    while (good && top_ != 0) good = want_value_ ? value() : after_value();
    if (good) {
        blanks();
        good = at_ == s_.size(); // nothing after the value
    }
    if (over_) return AnswerRead::too_big;
    return good ? AnswerRead::ok : AnswerRead::not_json;
}

// One value, or the opening of an array or object (with its first key).
bool JsonReader::value() {
    blanks();
    want_value_ = false;
    if (at_ >= s_.size()) return false;
    switch (s_[at_]) {
    case '[':
    case '{':
        return open(s_[at_]);
    case '"':
        return string();
    case 't':
        return literal("true");
    case 'f':
        return literal("false");
    case 'n':
        return literal("null");
    default:
        return number();
    }
}

// Past a value: a comma (and in an object the next key), or a closing bracket.
bool JsonReader::after_value() {
    blanks();
    if (!next_is(',')) return close();
    ++at_;
    want_value_ = true;
    return s_[doc_.index_[top_ - 1].end] != '{' || key();
}

// A member's key and its colon.
bool JsonReader::key() {
    blanks();
    if (!next_is('"') || !string()) return false;
    blanks();
    if (!next_is(':')) return false;
    ++at_;
    return true;
}

// An array or object begins.
bool JsonReader::open(char c) {
    if (left_ < sizeof(JsonDocument::Entry)) {
        over_ = true;
        return false;
    }
    left_ -= sizeof(JsonDocument::Entry);
    doc_.index_.push_back({static_cast<std::uint32_t>(at_), top_});
    top_ = static_cast<std::uint32_t>(doc_.index_.size());
    ++at_;
    blanks();
    if (next_is(c == '[' ? ']' : '}')) return true; // after_value closes it
    want_value_ = true;
    return c == '[' || key();
}

bool JsonReader::close() {
    JsonDocument::Entry& e = doc_.index_[top_ - 1];
    char closing = s_[e.end] == '[' ? ']' : '}';
    if (!next_is(closing)) return false;
    top_ = e.after;
    e.end = static_cast<std::uint32_t>(++at_);
    e.after = static_cast<std::uint32_t>(doc_.index_.size());
    return true;
}

// A string: escapes that stand for characters, UTF-8, no control bytes.
bool JsonReader::string() {
    ++at_;
    while (at_ < s_.size()) {
        auto b = static_cast<unsigned char>(s_[at_]);
        if (b == '"') {
            ++at_;
            return true;
        }
        if (b == '\\') {
            if (!escape()) return false;
        } else if (b < 0x20) {
            return false;
        } else if (b < 0x80) {
            ++at_;
        } else {
            std::size_t n = utf8_length(s_, at_);
            if (n == 0) return false;
            at_ += n;
        }
    }
    return false;
}

bool JsonReader::escape() {
    if (at_ + 1 >= s_.size()) return false;
    if (s_[at_ + 1] != 'u') {
        at_ += 2;
        return simple_escape(s_[at_ - 1]) != 0;
    }
    std::size_t length = 0;
    if (unicode_escape(s_, at_, length) < 0) return false;
    at_ += length;
    return true;
}

// -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
bool JsonReader::number() {
    std::size_t start = at_;
    auto digits = [this] {
        std::size_t from = at_;
        while (at_ < s_.size() && is_ascii_digit(s_[at_])) ++at_;
        return at_ > from;
    };
    if (next_is('-')) ++at_;
    if (next_is('0')) {
        ++at_;
    } else if (!digits()) {
        return false;
    }
    if (next_is('.') && (++at_, !digits())) return false;
    if (next_is('e') || next_is('E')) {
        ++at_;
        if (next_is('+') || next_is('-')) ++at_;
        if (!digits()) return false;
    }
    return finite_number(s_.substr(start, at_ - start));
}

bool JsonReader::literal(std::string_view word) {
    if (s_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
}

AnswerRead read_answer(std::string_view text, JsonDocument& into, std::size_t budget) {
    into.clear();
    into.text_ = text;
    AnswerRead read = JsonReader(text, into, budget).run();
    if (read != AnswerRead::ok) {
        into.clear(); // not half an index
        return read;
    }
    into.read_ = true;
    return read;
}

AnswerRead read_answer(std::string_view text, JsonDocument& into) {
    return read_answer(text, into,
                       answer_index_factor * text.size() + 64); // a few arrays more for the smallest
}

// nlohmann's writer replaces what is not UTF-8 by U+FFFD; the text goes
// through it once as one string, and is read again when that changed it.
AnswerRead read_answer_repaired(std::string_view text, JsonDocument& into) {
    AnswerRead read = read_answer(text, into);
    if (read != AnswerRead::not_json) return read;
    using json = nlohmann::json;
    std::string quoted = json(text).dump(-1, ' ', false, json::error_handler_t::replace);
    json repaired = json::parse(quoted, nullptr, false);
    if (!repaired.is_string() || repaired.get_ref<const std::string&>() == text) return read;
    std::string own = std::move(repaired.get_ref<std::string&>());
    read = read_answer(own, into);
    if (read == AnswerRead::ok) {
        into.own_ = std::move(own);
        into.text_ = into.own_;
    }
    return read;
}

// ---- Looking at values ------------------------------------------------------------

JsonValue JsonDocument::root() const {
    if (!read_) return {};
    std::uint32_t at = skip_blanks(text_.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0);
    return {this, at, 0};
}

void JsonDocument::clear() {
    text_ = {};
    own_.clear();
    index_.clear();
    read_ = false;
    for (Members& m : recent_) m = Members();
}

std::uint32_t JsonDocument::skip_blanks(std::uint32_t at) const {
    while (at < text_.size() && is_blank(text_[at])) ++at;
    return at;
}

std::string_view JsonDocument::raw_string_at(std::uint32_t at) const {
    const char* from = text_.data() + at + 1;
    const char* end = from;
    while (*end != '"') end += *end == '\\' ? 2 : 1; // the text is known good
    return {from, static_cast<std::size_t>(end - from)};
}

std::string JsonDocument::string_at(std::uint32_t at) const {
    std::string_view raw = raw_string_at(at);
    if (raw.find('\\') == std::string_view::npos) return std::string(raw);
    return unescaped(raw);
}

std::uint32_t JsonDocument::step_over(JsonValue v, std::uint32_t& next) const {
    char c = text_[v.at_];
    if (c == '[' || c == '{') {
        next = index_[v.index_].after;
        return index_[v.index_].end;
    }
    if (c == '"') return static_cast<std::uint32_t>(v.at_ + raw_string_at(v.at_).size() + 2);
    std::uint32_t at = v.at_;
    while (at < text_.size() && !is_blank(text_[at]) && text_[at] != ',' && text_[at] != ']' &&
           text_[at] != '}')
        ++at;
    return at;
}

std::uint32_t JsonDocument::value_of_key(std::uint32_t at) const {
    at += static_cast<std::uint32_t>(raw_string_at(at).size() + 2);
    return skip_blanks(skip_blanks(at) + 1); // past the colon
}

bool JsonValue::is_true() const { return doc_ != nullptr && doc_->text_[at_] == 't'; }

std::string JsonValue::text() const {
    JsonKind k = kind();
    if (k == JsonKind::string) return doc_->string_at(at_);
    if (k != JsonKind::number) return {};
    std::uint32_t next = 0;
    std::string_view token = doc_->text_.substr(at_, doc_->step_over(*this, next) - at_);
    if (token.find_first_of(".eE") != std::string_view::npos) return {};
    const char* stop = token.data() + token.size();
    if (token[0] == '-') {
        std::int64_t v = 0;
        return std::from_chars(token.data(), stop, v).ec == std::errc() ? std::to_string(v) : std::string();
    }
    std::uint64_t v = 0;
    return std::from_chars(token.data(), stop, v).ec == std::errc() ? std::string(token) : std::string();
}

JsonValue JsonValue::Iterator::operator*() const {
    std::uint32_t at = object_ ? doc_->value_of_key(at_) : at_;
    return {doc_, at, next_};
}

std::string JsonValue::Iterator::key() const { return doc_->string_at(at_); }

JsonValue::Iterator& JsonValue::Iterator::operator++() {
    std::uint32_t at = doc_->skip_blanks(doc_->step_over(**this, next_));
    if (doc_->text_[at] == ',') at = doc_->skip_blanks(at + 1);
    at_ = at;
    return *this;
}

JsonValue::Iterator JsonValue::begin() const {
    JsonKind k = kind();
    if (k != JsonKind::array && k != JsonKind::object) return end();
    return {doc_, doc_->skip_blanks(at_ + 1), index_ + 1, k == JsonKind::object};
}

JsonValue::Iterator JsonValue::end() const {
    JsonKind k = kind();
    if (k != JsonKind::array && k != JsonKind::object) return {doc_, 0, 0, false};
    return {doc_, doc_->index_[index_].end - 1, 0, false};
}

const std::vector<JsonDocument::Member>* JsonDocument::members_of(JsonValue object) const {
    Members* slot = &recent_[0];
    for (Members& m : recent_) {
        if (m.object == object.at_ + 1) {
            m.used = ++asked_;
            return &m.list;
        }
        if (m.used < slot->used) slot = &m;
    }
    slot->object = 0;
    slot->list.clear();
    for (auto it = object.begin(), last = object.end(); it != last; ++it) {
        if (slot->list.size() == kept_members) return nullptr;
        slot->list.push_back({raw_string_at(it.at_), *it});
    }
    slot->object = object.at_ + 1;
    slot->used = ++asked_;
    return &slot->list;
}

JsonValue JsonValue::member(std::string_view key) const {
    if (!is_object()) return {};
    auto same = [key](std::string_view raw) {
        return raw.find('\\') == std::string_view::npos ? raw == key : unescaped(raw) == key;
    };
    if (const auto* members = doc_->members_of(*this)) {
        for (auto m = members->rbegin(); m != members->rend(); ++m) // the last of a repeated key
            if (same(m->key)) return m->value;
        return {};
    }
    JsonValue found;
    for (auto it = begin(), last = end(); it != last; ++it)
        if (same(doc_->raw_string_at(it.at_))) found = *it;
    return found;
}

JsonValue JsonValue::member_folded(std::string_view key) const {
    JsonValue found;
    std::string found_key;
    if (!is_object()) return found;
    for (auto it = begin(), last = end(); it != last; ++it) {
        std::string k = it.key();
        if (!equal_ascii_folded(k, key)) continue;
        if (found.doc_ == nullptr || k <= found_key) {
            found = *it;
            found_key = std::move(k);
        }
    }
    return found;
}

std::size_t JsonValue::size() const {
    std::size_t n = 0;
    for (auto it = begin(), last = end(); it != last; ++it) ++n;
    return n;
}

JsonValue JsonValue::operator[](std::size_t i) const {
    for (auto it = begin(), last = end(); it != last; ++it)
        if (i-- == 0) return *it;
    return {};
}

} // namespace whois
