#include "front/http.hpp"

#include <string>

namespace barimg {

std::string_view media_type(output_format format) {
    switch (format) {
    case output_format::jpeg:
        return "image/jpeg";
    case output_format::png:
    case output_format::png1:
        break;
    }
    return "image/png";
}

std::string content_type_header(output_format format) {
    return "Content-type: " + std::string(media_type(format)) + "\n\n";
}

}  // namespace barimg
