#pragma once

namespace barimg {

// gd reports its errors on standard error; the program stays silent and
// reports failure by its exit status only.
void quiet_gd();

}  // namespace barimg
