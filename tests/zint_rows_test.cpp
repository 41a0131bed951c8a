// The symbol character tables against zint: tests/oracle/zint_rows.py reads
// every row off zint's own symbols (zint --dump), an encoder that shares no
// code with barimg, and each must be the row barimg draws.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/program.hpp"
#include "symbologies/check_digits.hpp"
#include "symbologies/code128.hpp"
#include "symbologies/code39.hpp"
#include "symbologies/ean.hpp"
#include "symbologies/nw7.hpp"
#include "symbologies/two_of_five.hpp"

namespace {

using namespace barimg;
using barimg_test::run_program;

// The script's output: for each table, its rows as (key, fields).
using table = std::vector<std::pair<std::string, std::vector<std::string>>>;

std::map<std::string, table> zint_tables() {
    const auto run = run_program("python3", {std::string(BARIMG_SOURCE_DIR) + "/tests/oracle/zint_rows.py"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    std::map<std::string, table> tables;
    std::string current;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) continue;
        std::string key, rest;
        if (line.size() > 3 && line[0] == '\'' && line[2] == '\'') {
            // A character as Python shows it: '0', ' ', '*'.
            key = line.substr(1, 1);
            rest = line.substr(3);
        } else {
            const std::size_t space = line.find(' ');
            key = line.substr(0, space);
            rest = space == std::string::npos ? "" : line.substr(space);
            // A table's heading: neither a character, nor a number, nor the start/stop row.
            if (key != "start" && (key.front() < '0' || key.front() > '9')) {
                current = line;
                continue;
            }
        }
        std::istringstream words(rest);
        std::vector<std::string> fields;
        for (std::string w; words >> w;) fields.push_back(w);
        tables[current].emplace_back(key, fields);
    }
    return tables;
}

const std::map<std::string, table>& tables() {
    static const std::map<std::string, table> read = zint_tables();
    return read;
}

const table& table_named(const std::string& heading) {
    static const table none;
    const auto found = tables().find(heading);
    EXPECT_NE(found, tables().end()) << heading;
    return found == tables().end() ? none : found->second;
}

TEST(zint_rows, code39_patterns) {
    const table& rows = table_named("code39");
    EXPECT_EQ(rows.size(), 44u);
    for (const auto& [key, fields] : rows) EXPECT_EQ(code39_pattern(key == "*" ? '*' : key[0]), fields.at(0)) << key;
}

TEST(zint_rows, nw7_patterns) {
    const table& rows = table_named("nw7");
    EXPECT_EQ(rows.size(), 20u);
    for (const auto& [key, fields] : rows) EXPECT_EQ(nw7_pattern(key[0]), fields.at(0)) << key;
}

TEST(zint_rows, two_of_five_codes) {
    const table& industrial = table_named("industrial25");
    EXPECT_EQ(industrial.size(), 11u);
    for (const auto& [key, fields] : industrial) {
        if (key == "start") {
            // start 10100 stop 10001: Industrial 2 of 5's frame, drawn around any digit.
            std::string modules = *build_industrial25_modules("1", 1);
            std::string expected;
            expand_elements(fields.at(0), expected, industrial25_widths(1));
            expand_elements(*industrial25_pattern('1'), expected, industrial25_widths(1));
            expand_elements(fields.at(2), expected, industrial25_widths(1));
            EXPECT_EQ(modules, expected);
        } else {
            EXPECT_EQ(industrial25_pattern(key[0]), fields.at(0)) << key;
        }
    }
    const table& itf = table_named("itf digit codes");
    EXPECT_EQ(itf.size(), 10u);
    for (const auto& [key, fields] : itf) EXPECT_EQ(itf_pattern(key[0]), fields.at(0)) << key;
}

// The EAN rows as zint draws them: sets A and C from "0ddddddddddd", set B
// from the third digit of "1ddddddddddd", each with its check digit.
TEST(zint_rows, ean_number_sets_and_parities) {
    // The first digit, then eleven of another, and the check digit.
    const auto ean13 = [](char first, char rest) {
        std::string digits(12, rest);
        digits[0] = first;
        append_mod10_check(digits, 3);
        return *build_ean13_modules(digits);
    };
    const table& sets = table_named("ean sets A B C");
    EXPECT_EQ(sets.size(), 10u);
    for (const auto& [digit, fields] : sets) {
        const std::string upca = ean13('0', digit[0]), one = ean13('1', digit[0]);
        EXPECT_EQ(upca.substr(3, 7), fields.at(0)) << digit;
        EXPECT_EQ(one.substr(17, 7), fields.at(1)) << digit;
        EXPECT_EQ(upca.substr(50, 7), fields.at(2)) << digit;
    }
    const table& parities = table_named("ean13 parity rows");
    EXPECT_EQ(parities.size(), 10u);
    for (const auto& [first, fields] : parities) {
        const std::string modules = ean13(first[0], '0');
        std::string parity;
        for (int i = 0; i < 6; ++i) parity += modules.substr(3 + 7 * i, 7) == "0001101" ? '0' : '1';
        EXPECT_EQ(parity, fields.at(0)) << first;
    }
}

TEST(zint_rows, code128_symbol_characters) {
    const table& rows = table_named("code128 values 0 to 102 as check characters of set B symbols");
    EXPECT_EQ(rows.size(), 107u);
    for (const auto& [value, fields] : rows) {
        std::string modules;
        encode_code128_symbol(std::stoi(value), modules);
        EXPECT_EQ(modules, fields.at(0)) << value;
    }
}

}  // namespace
