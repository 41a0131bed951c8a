// The modulus-10 check digit of ISO/IEC 15420, also used for Interleaved 2 of 5.
#pragma once

#include <string>
#include <string_view>

namespace barimg {

// Counted from the right, digits at odd positions carry `weight`, the others 1.
// Every character counts as its code minus '0'; the value is always 0 to 9.
int mod10_check_value(std::string_view data, int weight);

// Appends the check digit to `data` and returns its value.
int append_mod10_check(std::string& data, int weight);

// Why the last of these digits is not the GS1 modulus-10 check digit (weight
// 3 on the rightmost digit before it): "the check digit of BODY is N"; empty
// when it is.
std::string mod10_check_problem(std::string_view digits_and_check);

}  // namespace barimg
