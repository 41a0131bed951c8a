#include "support/zint.hpp"

#include "support/program.hpp"

namespace barimg_test {

std::string zint_dump_modules(const std::vector<std::string>& arguments) {
    std::vector<std::string> with_dump = {"--dump"};
    with_dump.insert(with_dump.end(), arguments.begin(), arguments.end());
    const program_run run = run_program("zint", with_dump);
    // One hexadecimal digit is four modules, the first the most significant bit.
    std::string bits;
    for (char c : run.out.substr(0, run.out.find('\n'))) {
        if (c == ' ') continue;
        const int value = c <= '9' ? c - '0' : c - 'A' + 10;
        for (int b = 3; b >= 0; --b) bits += (value >> b & 1) ? '1' : '0';
    }
    bits.resize(bits.find_last_of('1') + 1);  // npos + 1 is 0: no bar at all
    return bits;
}

}  // namespace barimg_test
