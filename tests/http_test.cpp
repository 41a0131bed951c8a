// The answers of the web entries, in process: headers, tags, 304, HEAD, 405.
#include <gtest/gtest.h>

#include <string>

#include "front/http.hpp"

namespace {

using namespace barimg;

// FIPS 180-4's examples.
TEST(sha256, gives_the_standard_digests) {
    EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // At 56 bytes the message fits one 64-byte block, but the padding byte and the 8-byte length
    // no longer do (56 + 1 + 8 = 65), so this digest needs a second block.
    EXPECT_EQ(sha256_hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // A million bytes are exactly 15,625 blocks of 64, so the padding falls in a block of its own.
    EXPECT_EQ(sha256_hex(std::string(1000000, 'a')), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// Builds a fresh request for each call and returns the whole answer as text: status or content
// type, headers, blank line, body. A null if_none_match means the client sent no such header.
std::string answer_to(const char* query, const char* method = "GET", const char* if_none_match = nullptr) {
    http_request request;
    request.method = method;
    request.query = query;
    request.if_none_match = if_none_match;
    return http_answer(request).bytes;
}

// Keeps the newline that ends the last header but not the blank line after it. With no blank line
// at all, npos + 1 wraps to 0 and the result is empty.
std::string headers_of(const std::string& answer) { return answer.substr(0, answer.find("\n\n") + 1); }

// The tag with its quotes, or an empty string where the answer has none; 6 is the length of "ETag:
// ".
std::string tag_of(const std::string& answer) {
    const std::size_t at = answer.find("ETag: ");
    return at == std::string::npos ? "" : answer.substr(at + 6, answer.find('\n', at) - at - 6);
}

TEST(http_answer, tags_the_image_not_the_query) {
    // Another spelling of the option, lower case and a stray token all lead to the same image, so
    // the tags must agree.
    const std::string a = answer_to("-JAN&4901234567894&-PNG"), b = answer_to("-ean&4901234567894&-png&stray");
    EXPECT_EQ(tag_of(a), tag_of(b));
    EXPECT_NE(tag_of(a), tag_of(answer_to("-JAN&4901234567894&-PNG&-C&2")));
    // The same pixels in another form are another image.
    EXPECT_NE(tag_of(a), tag_of(answer_to("-JAN&4901234567894&-PNG1")));
    // Two missing tags would also compare equal above; this check rules that out. The version in
    // the tag means another version never matches a tag cached from this one.
    EXPECT_EQ(tag_of(a).rfind("\"" BARIMG_VERSION "-", 0), 0u) << tag_of(a);
    // After the version prefix come 32 characters and the closing quote.
    EXPECT_EQ(tag_of(a).size(), std::string("\"" BARIMG_VERSION "-").size() + 32 + 1);
}

TEST(http_answer, head_is_the_headers_of_get) {
    const std::string get = answer_to("-JAN&4901234567894&-SVG");
    // The added newline restores the blank line that headers_of cuts off, so HEAD must equal GET
    // byte for byte up to the body. The next check holds a refusal to the same rule.
    EXPECT_EQ(answer_to("-JAN&4901234567894&-SVG", "HEAD"), headers_of(get) + "\n");
    EXPECT_EQ(answer_to("-JAN&123", "HEAD"), headers_of(answer_to("-JAN&123")) + "\n");
}

// The real tag is known only at run time, so the table holds placeholders. TAG is replaced inside
// the surrounding text; PREFIX and LONGER each stand for a whole header value built from the tag.
struct conditional_case {
    const char* name;
    std::string if_none_match;  // "TAG" stands for the image's tag
    bool not_modified;
};

const conditional_case conditional_cases[] = {
    {"same_tag", "TAG", true},
    {"weak_form", "W/TAG", true},
    {"in_a_list", "\"x\", TAG , \"y\"", true},
    {"any", "*", true},
    {"other_tag", "\"" BARIMG_VERSION "-0000\"", false},
    {"unquoted", "0.1.0", false},
    {"empty", "", false},
    // Tags compare whole: neither a prefix nor a longer tag names this one.
    {"prefix_of_the_tag", "PREFIX", false},
    {"tag_and_more", "LONGER", false},
};

class if_none_match : public testing::TestWithParam<conditional_case> {};

TEST_P(if_none_match, answers_304_only_for_the_images_tag) {
    // The unconditional answer supplies both the tag to send back and the bytes expected when the
    // tag does not match.
    const std::string full = answer_to("-C128BC&etag&-PNG");
    const std::string tag = tag_of(full);
    std::string header = GetParam().if_none_match;
    if (const std::size_t at = header.find("TAG"); at != std::string::npos) header.replace(at, 3, tag);
    // Both variants stay well-formed quoted tags: "v-12" gives "v-1" as the prefix and "v-120" as
    // the longer one. Only a comparison of whole tags tells them apart.
    if (header == "PREFIX") header = tag.substr(0, tag.size() - 2) + "\"";
    if (header == "LONGER") header = tag.substr(0, tag.size() - 1) + "0\"";
    const std::string answer = answer_to("-C128BC&etag&-PNG", "GET", header.c_str());
    if (GetParam().not_modified) {
        // Comparing the whole answer also shows that a 304 has no body and no content type.
        EXPECT_EQ(answer, "Status: 304 Not Modified\nETag: " + tag +
                              "\nCache-Control: public, max-age=31536000, immutable\n"
                              "X-Content-Type-Options: nosniff\n\n");
    } else {
        EXPECT_EQ(answer, full);
    }
}

INSTANTIATE_TEST_SUITE_P(tags, if_none_match, testing::ValuesIn(conditional_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(http_answer, refuses_other_methods_and_bad_queries_uncached) {
    // The query is a valid one, so only the method can be the cause of the refusal.
    const std::string post = answer_to("-JAN&4901234567894", "POST");
    EXPECT_EQ(post.rfind("Status: 405 Method Not Allowed\nAllow: GET, HEAD\n", 0), 0u) << post;
    EXPECT_NE(post.find("Cache-Control: no-store\n"), std::string::npos);
    const std::string bad = answer_to("-JAN&123");
    EXPECT_EQ(bad.rfind("Status: 400 Bad Request\n", 0), 0u);
    EXPECT_NE(bad.find("Cache-Control: no-store\nX-Content-Type-Options: nosniff\n\n"), std::string::npos);
    EXPECT_EQ(bad.substr(bad.find("\n\n") + 2), "EAN/UPC data must be 7, 8, 12 or 13 digits\n");
    // No method given, as when run by hand: GET.
    EXPECT_EQ(answer_to("-JAN&4901234567894", nullptr), answer_to("-JAN&4901234567894"));
}

TEST(http_answer, is_the_same_bytes_every_time) {
    // One request leaves nothing for the next: a refusal, a large image and
    // a caption between two equal requests change nothing.
    const std::string first = answer_to("-JAN&4901234567894&-PNG");
    // These answers are dropped on purpose: the calls matter only for any state they might leave
    // behind.
    answer_to("-JAN&123");
    answer_to("-C128&" "\xe9t\xe9&-C&2&-D&3&-H&300&-JPG");
    EXPECT_EQ(answer_to("-JAN&4901234567894&-PNG"), first);
}

}  // namespace
