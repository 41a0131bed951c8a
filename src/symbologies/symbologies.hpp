// The symbologies the driver can choose, by their number, with the data
// lengths each accepts, and the check characters the options append.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "symbologies/symbol.hpp"

namespace barimg {

enum class check_kind { none, mod10, code39, code128a, code128b, code128c };

// Extends the data in place by its check character(s).
void append_check(check_kind check, std::string& data);

struct symbology_info {
    encoded_result (*make)(std::string_view data, int width_class);
    bool ean_lengths;             // 7, 8, 12 or 13; otherwise 1 to max_length
    std::string_view length_rule;  // why a length is refused
    std::string_view data_rule;    // why the entry refused the data
    // What the data given must be before a check was appended, if anything.
    bool (*accepts_given)(std::string_view given) = nullptr;

    static constexpr std::size_t max_length = 31;
    bool accepts_length(std::size_t length) const {
        if (ean_lengths) return length == 7 || length == 8 || length == 12 || length == 13;
        return length >= 1 && length <= max_length;
    }
};

// `number` is 1 to 8.
const symbology_info& symbology_by_number(int number);

// The EAN/UPC member chosen by the data length.
encoded_result make_ean_family(std::string_view data, int width_class);

}  // namespace barimg
