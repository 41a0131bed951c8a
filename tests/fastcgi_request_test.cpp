// The check barimg.cgi makes of a FastCGI request before libfcgi reads it:
// requests built byte by byte from the FastCGI 1.0 record layout.
#include "front/fastcgi_request.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/fastcgi_client.hpp"

namespace {

using namespace barimg_test;
using barimg::request_state;
using barimg::scan_fastcgi_request;

// A complete GET without the keep flag, shared by the tests below. It must stay above `refusals`,
// which is built from it: globals in one source file are initialised in the order they are
// defined.
const std::string get = fastcgi_get("-JAN&4901234567894&-PNG");

TEST(fastcgi_request, a_whole_request_is_whole_with_its_length_and_keep_flag) {
    for (bool keep : {false, true}) {
        const std::string request = fastcgi_get("-JAN&4901234567894&-PNG", keep);
        const barimg::request_scan scan = scan_fastcgi_request(request);
        EXPECT_EQ(scan.state, request_state::whole);
        EXPECT_EQ(scan.length, request.size());
        EXPECT_EQ(scan.keep_connection, keep);
        // What follows is no part of it.
        EXPECT_EQ(scan_fastcgi_request(request + fastcgi_get("")).length, request.size());
    }
    // A body 1000 bytes under the limit still counts as whole, the counterpart of the one-byte
    // excess tested further down.
    const std::string post =
        fastcgi_request({{"REQUEST_METHOD", "POST"}}, false, std::string(barimg::fastcgi_body_limit - 1000, 'x'));
    EXPECT_EQ(scan_fastcgi_request(post).state, request_state::whole);
}

// Cuts `get` at each length from 0 to one byte short of the end. `wanted` has to exceed what is
// there, or a reader would make no progress, and must not exceed the real size, or it would wait
// for bytes the client never sends.
TEST(fastcgi_request, every_cut_short_request_waits_for_more_than_it_has) {
    const std::string head_end = fastcgi_begin(1, false) +
                                 fastcgi_record(barimg_test::fcgi::params, 1, fastcgi_pair("QUERY_STRING", "x")) +
                                 fastcgi_record(barimg_test::fcgi::params, 1, "");
    for (std::size_t length = 0; length < get.size(); ++length) {
        SCOPED_TRACE(length);
        const barimg::request_scan scan = scan_fastcgi_request(std::string_view(get).substr(0, length));
        EXPECT_TRUE(scan.state == request_state::partial_head || scan.state == request_state::partial_body);
        EXPECT_GT(scan.wanted, length);
        EXPECT_LE(scan.wanted, get.size());
    }
    // The empty params record closes the head, so with no stdin record yet the scan has moved on
    // to the body.
    EXPECT_EQ(scan_fastcgi_request(head_end).state, request_state::partial_body);
}

TEST(fastcgi_request, a_body_past_the_limits_is_not_waited_for) {
    const std::string head = fastcgi_begin(1, true) + fastcgi_record(barimg_test::fcgi::params, 1, "");
    const std::string long_body =
        fastcgi_request({{"REQUEST_METHOD", "POST"}}, true, std::string(barimg::fastcgi_body_limit + 1, 'x'));
    // Known as soon as a record's header says so, with its content still to come.
    EXPECT_EQ(scan_fastcgi_request(std::string_view(long_body).substr(0, 70000)).state, request_state::body_too_long);
    EXPECT_EQ(scan_fastcgi_request(long_body).state, request_state::body_too_long);
    // The other limit: these records carry one byte each, but their number, on top of the two head
    // records, passes the record limit. Too many records here give `body_too_long`, whereas too
    // many in the head give `refused`.
    std::string many = head;
    for (std::size_t i = 0; i < barimg::fastcgi_record_limit; ++i)
        many += fastcgi_record(barimg_test::fcgi::stdin_stream, 1, "x");
    EXPECT_EQ(scan_fastcgi_request(many).state, request_state::body_too_long);
}

// `bytes` is a std::string because requests contain zero bytes, which would end a C string early.
struct refusal_case {
    const char* name;
    std::string bytes;
};

// Wraps `pairs` in an otherwise complete request, so that only the pairs can decide the result.
// They go into one record, whose 16-bit length allows 65535 bytes, and must not be empty, since an
// empty params record ends the stream.
std::string params_of(const std::string& pairs) {
    return fastcgi_begin(1, false) + fastcgi_record(barimg_test::fcgi::params, 1, pairs) +
           fastcgi_record(barimg_test::fcgi::params, 1, "") + fastcgi_record(barimg_test::fcgi::stdin_stream, 1, "");
}

// Takes a copy, so `get` stays intact; `at` must lie within the string.
std::string replaced_byte(std::string bytes, std::size_t at, char value) {
    bytes[at] = value;
    return bytes;
}

// Yields `count` + 1 records, counting the begin record, and never closes the params stream.
std::string many_params_records(std::size_t count) {
    std::string r = fastcgi_begin(1, false);
    for (std::size_t i = 0; i < count; ++i) r += fastcgi_record(barimg_test::fcgi::params, 1, fastcgi_pair("A", "b"));
    return r;
}

// Offsets into `get` follow the record layout: an 8-byte header with the version at 0, the type at
// 1 and the request id at 2 and 3. The begin record's body starts at 8, its role's low byte is at
// 9, and the next record starts at 16. The closing empty stdin record is a bare header, so its
// type is at size - 7.
const refusal_case refusals[] = {
    {"get_values", fastcgi_record(barimg_test::fcgi::get_values, 0, fastcgi_pair("FCGI_MAX_CONNS", ""))},
    {"unknown_management_record", fastcgi_record(42, 0, "") + get},
    {"management_record_in_the_head", fastcgi_begin(1, false) + fastcgi_record(42, 0, "")},
    {"version_2", replaced_byte(get, 0, 2)},
    {"request_id_0", replaced_byte(replaced_byte(get, 2, 0), 3, 0)},
    {"params_first", get.substr(16)},
    {"authorizer_role", replaced_byte(get, 9, 2)},
    {"begin_body_too_short", fastcgi_record(barimg_test::fcgi::begin_request, 1, std::string(7, '\0'))},
    {"second_begin_request", fastcgi_begin(1, false) + fastcgi_begin(2, false)},
    {"stdin_within_the_head", fastcgi_begin(1, false) + fastcgi_record(barimg_test::fcgi::stdin_stream, 1, "")},
    {"params_of_another_request", fastcgi_begin(1, false) + fastcgi_record(barimg_test::fcgi::params, 2, "")},
    {"stdout_as_body", replaced_byte(get, get.size() - 7, barimg_test::fcgi::stdout_stream)},
    // A name said to be 1 GiB long, in a stream of a few bytes.
    {"pair_longer_than_its_stream", params_of(std::string("\xc0\x00\x00\x00\x01", 5) + "ab")},
    {"pair_cut_in_its_length", params_of(std::string("\x81\x00", 2))},
    {"value_past_the_stream", params_of(std::string("\x01\x05", 2) + "abc")},
    {"head_past_64_kib", fastcgi_begin(1, false) +
                             fastcgi_record(barimg_test::fcgi::params, 1, std::string(65000, 'a')) +
                             fastcgi_record(barimg_test::fcgi::params, 1, std::string(600, 'a'))},
    {"too_many_records_in_the_head", many_params_records(barimg::fastcgi_record_limit)},
};

// Several cases stop before the request is complete, so the scan must refuse them at the offending
// record and not ask for more.
TEST(fastcgi_request, refuses_what_no_web_server_sends) {
    for (const refusal_case& c : refusals) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scan_fastcgi_request(c.bytes).state, request_state::refused);
    }
    // A head that declares itself past the limit is refused before its bytes come.
    const std::string declared =
        fastcgi_begin(1, false) + fastcgi_record(barimg_test::fcgi::params, 1, std::string(65000, 'a'));
    // Only the second record's 8-byte header is passed on: 65000 + 600 = 65600 declared bytes,
    // over 65536.
    EXPECT_EQ(scan_fastcgi_request(declared +
                                   fastcgi_record(barimg_test::fcgi::params, 1, std::string(600, 'a')).substr(0, 8))
                  .state,
              request_state::refused);
    // Well-formed pairs of every length form pass.
    EXPECT_EQ(scan_fastcgi_request(params_of(fastcgi_pair(std::string(200, 'n'), std::string(70, 'v')) +
                                             fastcgi_pair("", "") + fastcgi_pair("N", std::string(300, 'v'))))
                  .state,
              request_state::whole);
}

}  // namespace
