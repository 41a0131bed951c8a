// The symbologies the front end can choose: one row each, naming the
// encoder that turns data (and, when asked, its check character) into a symbol.
#pragma once

#include <array>
#include <string_view>

#include "symbologies/symbol.hpp"

namespace barimg {

enum class symbology {
    ean, nw7, code39, industrial25, itf, code128a, code128b, code128c, code128_auto, gs1_128,
    code93, code39_full_ascii, msi, msi10, msi1010, msi11, msi1110, code11, pharmacode, isbn, issn, itf14,
};

struct symbology_info {
    symbology id;
    // Data in, the symbol with its caption out. `check` asks for the
    // symbology's check character; symbologies without one ignore it.
    encode_result (*encode)(std::string_view data, bool check, int width_class);
};

const symbology_info& symbology_row(symbology id);

}  // namespace barimg
