// zint as the tests' oracle: the modules of the symbol it draws.
#pragma once

#include <string>
#include <vector>

namespace barimg_test {

// The first row of `zint --dump` with these arguments as '1' and '0'
// modules, without the light modules after the last bar.
std::string zint_dump_modules(const std::vector<std::string>& arguments);

}  // namespace barimg_test
