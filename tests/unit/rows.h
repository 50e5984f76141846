// Table tests whose rows are tests of their own, "Suite.Test/Name", so that
// a failing row is named in the report and can be run alone:
//   unit_tests --gtest_filter='Classifier.ObjectsReachTheirServer/AS1200'
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>

namespace rows {

// A row's name as a test name: letters and digits kept, every other run of
// bytes one '_'; a name already taken gets the row's number.
inline std::string test_name(std::string_view text, std::size_t index, std::set<std::string>& taken) {
    std::string name;
    for (char c : text) {
        bool keep = std::isalnum(static_cast<unsigned char>(c)) != 0;
        if (keep)
            name += c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    if (name.empty() || !taken.insert(name).second) {
        name += (name.empty() ? "row" : "_row") + std::to_string(index + 1);
        taken.insert(name);
    }
    return name;
}

template <typename Row>
class RowTest : public testing::Test {
public:
    RowTest(const Row* row, void (*check)(const Row&)) : row_(row), check_(check) {}
    void TestBody() override { check_(*row_); }

private:
    const Row* row_;
    void (*check_)(const Row&);
};

// Registers one test per row; the table must outlive the tests (a static
// table, or one a function keeps in a static, does).
template <typename Table, typename Row, typename NameOf>
bool add(const char* suite, const char* test, const char* file, int line, const Table& table, NameOf name_of,
         void (*check)(const Row&)) {
    std::set<std::string> taken;
    for (std::size_t i = 0; i < std::size(table); ++i) {
        std::string name = std::string(test) + "/" + test_name(name_of(table[i]), i, taken);
        const Row* row = &table[i];
        testing::RegisterTest(suite, name.c_str(), nullptr, nullptr, file, line,
                              [row, check]() -> testing::Test* { return new RowTest<Row>(row, check); });
    }
    return true;
}

} // namespace rows

// ROW_TEST(Suite, Test, table, name_of) { ...checks of `row`... }
// name_of(row) gives the text the row is known by (its object, say).
#define ROW_TEST(suite, test, table, name_of)                                                                \
    void suite##_##test##_row(const std::remove_cvref_t<decltype((table)[0])>& row);                         \
    [[maybe_unused]] const bool suite##_##test##_registered =                                                \
        rows::add(#suite, #test, __FILE__, __LINE__, table, name_of, suite##_##test##_row);                  \
    void suite##_##test##_row(const std::remove_cvref_t<decltype((table)[0])>& row)
