/*
 * Gives gd an error handler that discards every message.
 */
#include "raster/quiet_gd.hpp"

#include <gd.h>

#include <cstdarg>

namespace barimg {
namespace {
void ignore_gd_error(int, const char*, va_list) {}
}  // namespace

void quiet_gd() {
    // The static's initialiser runs once, even under concurrent first calls.
    static const bool installed = [] {
        gdSetErrorMethod(ignore_gd_error);
        return true;
    }();
    (void)installed;
}

}  // namespace barimg
