#include "rdap_json.h"

#include <nlohmann/json.hpp>

namespace whois {

namespace {

using json = nlohmann::json;

// What a tree spends on each kind of value, heap blocks and their overhead
// included, as measured with glibc on 64-bit: a slot in its parent (with
// room for the parent to grow, and the old copy while it does), the object or array itself, a map node
// per member, and the characters of strings too long to sit in place.
constexpr std::size_t slot_cost = 48;
constexpr std::size_t object_cost = 64;
constexpr std::size_t array_cost = 48;
constexpr std::size_t string_cost = 48;
constexpr std::size_t member_cost = 96;
constexpr std::size_t in_place_chars = 15;

std::size_t chars_cost(std::size_t n) { return n > in_place_chars ? n + 17 : 0; }

// nlohmann's own tree builder, fed only while the budget lasts.
class BoundedTree {
public:
    BoundedTree(json& root, std::size_t budget) : dom_(root, false), left_(budget) {}

    bool null() { return spend(slot_cost) && dom_.null(); }
    bool boolean(bool v) { return spend(slot_cost) && dom_.boolean(v); }
    bool number_integer(json::number_integer_t v) { return spend(slot_cost) && dom_.number_integer(v); }
    bool number_unsigned(json::number_unsigned_t v) { return spend(slot_cost) && dom_.number_unsigned(v); }
    bool number_float(json::number_float_t v, const json::string_t& s) {
        return spend(slot_cost) && dom_.number_float(v, s);
    }
    bool string(json::string_t& v) {
        return spend(slot_cost + string_cost + chars_cost(v.size())) && dom_.string(v);
    }
    bool binary(json::binary_t& v) { return spend(slot_cost + v.size()) && dom_.binary(v); }
    bool start_object(std::size_t n) { return spend(slot_cost + object_cost) && dom_.start_object(n); }
    bool key(json::string_t& k) { return spend(member_cost + chars_cost(k.size())) && dom_.key(k); }
    bool end_object() { return dom_.end_object(); }
    bool start_array(std::size_t n) { return spend(slot_cost + array_cost) && dom_.start_array(n); }
    bool end_array() { return dom_.end_array(); }
    bool parse_error(std::size_t at, const std::string& token, const nlohmann::detail::exception& e) {
        return dom_.parse_error(at, token, e);
    }

    bool over() const { return over_; }

private:
    bool spend(std::size_t cost) {
        if (cost > left_) {
            over_ = true;
            return false;
        }
        left_ -= cost;
        return true;
    }

    nlohmann::detail::json_sax_dom_parser<json> dom_;
    std::size_t left_;
    bool over_ = false;
};

} // namespace

AnswerRead read_answer(std::string_view text, json& into, std::size_t budget) {
    BoundedTree tree(into, budget);
    bool parsed = json::sax_parse(text, &tree, json::input_format_t::json, false);
    if (!tree.over() && parsed && !into.is_discarded()) return AnswerRead::ok;
    into = json(); // not half a tree
    if (tree.over()) return AnswerRead::too_big;
    return AnswerRead::not_json;
}

} // namespace whois
