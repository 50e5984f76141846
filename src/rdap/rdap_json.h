// RDAP answers read once as JSON and then looked at where they stand: no
// tree is built. An index of where each array and object ends lets a reader
// step over them, so the memory an answer takes is its text and eight bytes
// for each array or object in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace whois {

// The index of an answer takes at most this many times its size: enough for
// an answer of nothing but empty arrays, not for one nested deeper and deeper.
inline constexpr std::size_t answer_index_factor = 3;

enum class AnswerRead { ok, not_json, too_big };

class JsonDocument;

// What a value is; absent stands for a member or element that is not there.
enum class JsonKind : std::uint8_t { absent, null, boolean, number, string, array, object };

// One value of a document, or an absent one: a position, cheap to copy. It
// lives as long as its document.
class JsonValue {
public:
    // The elements of an array, or the members of an object, in order.
    class Iterator {
    public:
        JsonValue operator*() const;
        // The key of the member (objects only), its escapes undone.
        std::string key() const;
        Iterator& operator++();
        bool operator!=(const Iterator& other) const { return at_ != other.at_; }

    private:
        friend class JsonValue;
        friend class JsonDocument;
        Iterator(const JsonDocument* doc, std::uint32_t at, std::uint32_t next, bool object)
            : doc_(doc), at_(at), next_(next), object_(object) {}
        const JsonDocument* doc_;
        std::uint32_t at_;   // the element (or the member's key), or the closing bracket
        std::uint32_t next_; // index entry of the next array or object
        bool object_;
    };

    JsonValue() = default;

    JsonKind kind() const;
    bool is_object() const { return kind() == JsonKind::object; }
    bool is_array() const { return kind() == JsonKind::array; }
    bool is_string() const { return kind() == JsonKind::string; }
    bool is_boolean() const { return kind() == JsonKind::boolean; }
    // True for the literal true.
    bool is_true() const;

    // A string with its escapes undone; an integer that fits 64 bits in
    // decimal; "" for anything else (fractions, booleans, arrays...).
    std::string text() const;

    // The member with this key (the last one when the key repeats); absent
    // when there is none or this is no object.
    JsonValue member(std::string_view key) const;
    // The member whose key is `key` when ASCII letters are folded; of several,
    // the one whose key sorts first byte by byte.
    JsonValue member_folded(std::string_view key) const;

    // Elements of an array or members of an object; 0 for anything else.
    std::size_t size() const;
    // The i-th element (or member's value); absent past the end.
    JsonValue operator[](std::size_t i) const;

    // Empty ranges for anything but arrays and objects.
    Iterator begin() const;
    Iterator end() const;

private:
    friend class JsonDocument;
    JsonValue(const JsonDocument* doc, std::uint32_t at, std::uint32_t index)
        : doc_(doc), at_(at), index_(index) {}
    const JsonDocument* doc_ = nullptr;
    std::uint32_t at_ = 0;    // offset of the value's first byte
    std::uint32_t index_ = 0; // an array's or object's index entry
};

// A JSON text read and checked, with its index. It looks at the text it was
// given, which must outlive it, unless it keeps a repaired copy of its own.
class JsonDocument {
public:
    JsonDocument() = default;
    // Its values point into it.
    JsonDocument(const JsonDocument&) = delete;
    JsonDocument& operator=(const JsonDocument&) = delete;

    // The whole value; absent unless the text was read.
    JsonValue root() const;

private:
    friend class JsonValue;
    friend class JsonReader;
    friend AnswerRead read_answer(std::string_view text, JsonDocument& into, std::size_t budget);
    friend AnswerRead read_answer(std::string_view text, JsonDocument& into);
    friend AnswerRead read_answer_repaired(std::string_view text, JsonDocument& into);

    // Where an array or object ends, and the entry after everything in it.
    struct Entry {
        std::uint32_t end;   // just past the closing bracket
        std::uint32_t after; // the index entry of the next array or object outside it
    };

    // Empty again, as before reading.
    void clear();
    // The first byte of the next value, member or bracket from at.
    std::uint32_t skip_blanks(std::uint32_t at) const;
    // Just past the value at `at`; `next` moves past the entries inside it.
    std::uint32_t step_over(JsonValue v, std::uint32_t& next) const;
    // The member's value that follows the key at `at`.
    std::uint32_t value_of_key(std::uint32_t at) const;
    // The text of the string at `at`, its escapes undone.
    std::string string_at(std::uint32_t at) const;
    // The string at `at` without its quotes, escapes as written.
    std::string_view raw_string_at(std::uint32_t at) const;

    // An object's members as met, its keys as written: a renderer asks one
    // object for a dozen members in turn, which would each mean a walk over
    // all of them. A few recent objects are kept, small ones only.
    struct Member {
        std::string_view key;
        JsonValue value;
    };
    struct Members {
        std::uint32_t object = 0; // one more than the offset of its brace; 0 for none
        std::uint64_t used = 0;   // when last asked, for the choice of a slot to reuse
        std::vector<Member> list;
    };
    static constexpr std::size_t kept_members = 64;
    // The members of the object, or nothing when it has more than kept_members.
    const std::vector<Member>* members_of(JsonValue object) const;

    std::string_view text_;
    std::string own_; // the repaired text, when the given one was not UTF-8
    std::vector<Entry> index_;
    bool read_ = false;
    mutable Members recent_[4];
    mutable std::uint64_t asked_ = 0;
};

inline JsonKind JsonValue::kind() const {
    if (doc_ == nullptr) return JsonKind::absent;
    switch (doc_->text_[at_]) {
    case '{':
        return JsonKind::object;
    case '[':
        return JsonKind::array;
    case '"':
        return JsonKind::string;
    case 't':
    case 'f':
        return JsonKind::boolean;
    case 'n':
        return JsonKind::null;
    default:
        return JsonKind::number;
    }
}

// Reads text into `into`. Refuses (too_big) an answer whose index would take
// more than `budget` bytes, and (not_json) anything that is not exactly one
// JSON value, surrounded by blanks at most. Unless the result is ok, `into`
// holds nothing.
AnswerRead read_answer(std::string_view text, JsonDocument& into, std::size_t budget);
// The same within answer_index_factor times the text's size (and a few
// entries more: "[]" is an answer too).
AnswerRead read_answer(std::string_view text, JsonDocument& into);

// The same, but bytes that are not UTF-8 read as U+FFFD instead of making
// the text no JSON: the document then keeps the repaired text.
AnswerRead read_answer_repaired(std::string_view text, JsonDocument& into);

} // namespace whois
