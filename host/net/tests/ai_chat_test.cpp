/*
 * Exercises the AI chat client against a loopback HTTP server whose handler scripts each answer.
 * It covers retries of busy statuses and their waits, the headers and body sent, size limits, the
 * error texts built from status and body, streaming of server-sent data lines into deltas, and
 * parsing of a whole JSON answer. Streamed tests collect every delta through a Deltas sink, then
 * compare the joined text and the model on the result. Timing checks use a steady clock, so
 * changes to the wall clock cannot disturb them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "net/ai_chat.hpp"
#include "tests/loopback_http.hpp"

namespace nookpane::net {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Builds a request to the server's completions path with key "k" unless one is given, and a fixed
// JSON body that the server should receive byte for byte.
AiChatRequest request_to(const LoopbackHttpServer& server, std::string key = "k") {
    return AiChatRequest{server.url("/v1/chat/completions"), std::move(key), R"({"model":"m","messages":[]})"};
}

// Collects the deltas a streamed request sends.
struct Deltas {
    std::vector<std::string> seen;
    // The lambda captures this, so the Deltas object must outlive any stream that may still call
    // the sink.
    std::function<void(const std::string&)> sink() {
        return [this](const std::string& d) { seen.push_back(d); };
    }
};

// Writes a raw 200 head with the given content type and Connection: close, so the body ends when
// the server closes; callers vary the type to pick stream or whole-answer parsing on the client
// side.
std::string sse_response(std::string_view body, std::string_view type = "text/event-stream") {
    return "HTTP/1.1 200 OK\r\nContent-Type: " + std::string(type) + "\r\nConnection: close\r\n\r\n" + std::string(body);
}

TEST(AiChat, RetriesBusyAnswersWithGrowingWaitsThenGivesTheBusyText) {
    std::mutex mutex;
    std::vector<Clock::time_point> arrivals;
    // Each arrival time is recorded under the mutex, since the handler may run on the server's own
    // threads while the test reads the vector afterwards.
    LoopbackHttpServer server([&](const LoopbackRequest& req, LoopbackConnection& c) {
        {
            std::lock_guard lock(mutex);
            arrivals.push_back(Clock::now());
        }
        if (req.target == "/quota/chat/completions") c.respond(429, R"({"error":{"message":"quota"}})");
        else c.respond(503, "");
    });
    // With the default options this is one try plus two retries: three arrivals, spaced by at
    // least 400 ms and then at least 1600 ms.
    auto r = ai_chat_completions(request_to(server));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "AI 服务暂时不可用 (503)：服务繁忙或限流。请稍后再试，或在设置中换一个 model。");
    ASSERT_EQ(arrivals.size(), 3u);
    EXPECT_GE(arrivals[1] - arrivals[0], 400ms);
    EXPECT_GE(arrivals[2] - arrivals[1], 1600ms);

    AiChatOptions quick;
    // Both waits shrink to 1 ms, so the second run adds its three requests quickly, making six on
    // the server in all.
    quick.first_retry_wait = quick.second_retry_wait = 1ms;
    AiChatRequest quota = request_to(server);
    quota.url = server.url("/quota/chat/completions");
    Deltas deltas;
    auto s = stream_chat_completion(quota, deltas.sink(), quick);
    ASSERT_FALSE(s);
    // A 429 is treated as busy too, but its text carries the error.message from the body instead
    // of the fixed wording used for the empty 503.
    EXPECT_EQ(s.error(), "AI 服务暂时不可用 (429)：quota。请稍后再试，或在设置中换一个 model。");
    EXPECT_EQ(server.requests().size(), 6u);
    EXPECT_TRUE(deltas.seen.empty());
}

TEST(AiChat, SendsTheRequestAsGivenAndAnAuthorizationOnlyWithAKey) {
    LoopbackHttpServer server([](const LoopbackRequest& req, LoopbackConnection& c) {
        // Ten MiB plus one byte, one past the 10485760-byte limit named in the expected error.
        if (req.target == "/big") c.respond(200, std::string(10 * 1024 * 1024 + 1, 'x'));
        else c.respond(200, "{\"raw\":\xFF}");
    });
    // An empty key sends no Authorization header, while a key of one space is sent untrimmed,
    // giving "Bearer " followed by that space.
    auto r = ai_chat_completions(request_to(server, ""));
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, "{\"raw\":\xEF\xBF\xBD}");  // unparsed, invalid bytes replaced
    ASSERT_TRUE(ai_chat_completions(request_to(server, " ")));
    const auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].method, "POST");
    EXPECT_EQ(reqs[0].body, R"({"model":"m","messages":[]})");
    EXPECT_EQ(reqs[0].header("Content-Type"), "application/json");
    EXPECT_EQ(reqs[0].header("Accept"), "application/json");
    EXPECT_FALSE(reqs[0].has_header("Authorization"));
    EXPECT_EQ(reqs[1].header("Authorization"), "Bearer  ");

    AiChatRequest big = request_to(server);
    big.url = server.url("/big");
    auto over = ai_chat_completions(big);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error(), "AI response read failed: response body exceeds 10485760 bytes");

    AiChatRequest blank = request_to(server);
    // A URL of only blanks is refused before any request, so the server count stays at three: the
    // two keyed requests and the oversized one.
    blank.url = "  \t";
    EXPECT_EQ(ai_chat_completions(blank).error(), "AI URL is empty");
    EXPECT_EQ(server.requests().size(), 3u);
}

TEST(AiChat, ErrorTextsByStatusAndBody) {
    // 240 bytes of body with a two-byte character across the cut.
    const std::string long_body = "  " + std::string(239, 'a') + "\xC3\xA9" + std::string(500, 'b');
    struct Case {
        long status;
        std::string body;
        std::string text;
    } cases[] = {
        {401, R"([{"error":{"message":"bad key"}}])", "AI HTTP 401: bad key"},
        {400, R"({"message":"top level"})", "AI HTTP 400: top level"},
        {400, R"({"error":"flat","message":"spoilt"})", std::string("AI HTTP 400: ") + R"({"error":"flat","message":"spoilt"})"},
        {500, long_body, "AI HTTP 500: " + std::string(239, 'a')},
        {404, "  ", "AI HTTP 404"},
        {503, R"({"error":{"message":"overloaded"}} trailing)", "AI 服务暂时不可用 (503)：服务繁忙或限流。请稍后再试，或在设置中换一个 model。"},
    };
    // The cases show the rules: a top-level array uses its first element's error.message; a
    // top-level message is used when there is no error object; a string error falls back to the
    // whole body; the long body, after its leading blanks, is cut before the split two-byte
    // character, leaving 239 letters; a blank body gives the bare status; a 503 gives the busy
    // text whatever its body.
    for (const auto& c : cases) EXPECT_EQ(ai_http_error(c.status, c.body), c.text) << c.body;

    // A huge error answer to a streamed request is not read past its first megabyte.
    LoopbackHttpServer server([](const LoopbackRequest&, LoopbackConnection& c) {
        // Declares 50,000,000 bytes and sends up to 40 pieces of 64 KiB, stopping as soon as a
        // send fails once the client has gone away.
        c.send("HTTP/1.1 500 X\r\nContent-Length: 50000000\r\n\r\n");
        for (int i = 0; i < 40 && c.send(std::string(65536, 'e')); ++i) {}
    });
    Deltas deltas;
    auto s = stream_chat_completion(request_to(server), deltas.sink());
    ASSERT_FALSE(s);
    // The expected text carries no part of the oversized body, only the status.
    EXPECT_EQ(s.error(), "AI HTTP 500");
}

TEST(AiChat, StreamsDataLinesAsDeltas) {
    LoopbackHttpServer server([](const LoopbackRequest& req, LoopbackConnection& c) {
        if (req.target == "/json/chat/completions") {
            // A JSON content type, in any letter case and with parameters, makes the answer one
            // whole message; its blank content gives way to reasoning_content, which is also sent
            // as a single delta.
            c.send(sse_response(R"({"model":"mj","choices":[{"message":{"content":"  ","reasoning_content":"whole"}}]})",
                                "Application/JSON; charset=utf-8"));
        } else if (req.target == "/plain/chat/completions") {
            // The body has no data lines, so nothing is collected and the call fails with the
            // empty-content text.
            c.send(sse_response("hello\nevent: x\n", "text/plain"));
        } else if (req.target == "/bad/chat/completions") {
            // The first line delivers "ok", yet the invalid byte in the second line fails the
            // whole read.
            c.send(sse_response("data: {\"choices\":[{\"delta\":{\"content\":\"ok\"}}]}\ndata: \xFF\n"));
        } else {
            // The main stream mixes comment and event lines, CRLF and LF endings, "data:" with and
            // without a space, an empty content delta whose reasoning_content is not sent, a line
            // that is not JSON, a [DONE] marker and a last line with no newline; the result keeps
            // "m1", the first non-empty model.
            c.send(sse_response(
                ": comment\r\nevent: message\r\n"
                "data: {\"choices\":[{\"delta\":{\"content\":\"He\"}}]}\r\n\r\n"
                "data:{\"model\":\"\",\"choices\":[{\"delta\":{\"content\":\"\",\"reasoning_content\":\"skip\"}}]}\n"
                "data: {\"model\":\"m1\",\"choices\":[{\"delta\":{\"content\":\"llo\"}}]}\n"
                "data: not json\n"
                "data: [DONE]\n"
                "data: {\"model\":\"m2\",\"choices\":[{\"delta\":{\"content\":null,\"reasoning_content\":\"!\"}}]}"));
        }
    });
    Deltas deltas;
    auto r = stream_chat_completion(request_to(server), deltas.sink());
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(deltas.seen, (std::vector<std::string>{"He", "llo", "!"}));
    EXPECT_EQ(r->text, "Hello!");
    EXPECT_EQ(r->model, "m1");
    // A streamed request asks for text/event-stream rather than the application/json of the
    // whole-answer call.
    EXPECT_EQ(server.requests()[0].header("Accept"), "text/event-stream");

    auto to = [&](std::string path) {
        AiChatRequest req = request_to(server);
        req.url = server.url(path);
        deltas.seen.clear();
        return stream_chat_completion(req, deltas.sink());
    };
    auto json = to("/json/chat/completions");
    ASSERT_TRUE(json) << json.error();
    EXPECT_EQ(json->text, "whole");
    EXPECT_EQ(json->model, "mj");
    EXPECT_EQ(deltas.seen, std::vector<std::string>{"whole"});
    EXPECT_EQ(to("/plain/chat/completions").error(), "AI 返回空内容");
    EXPECT_EQ(to("/bad/chat/completions").error(), "AI stream read failed: stream line is not valid UTF-8");
}

TEST(AiChat, DoneDoesNotEndTheStreamAndSilenceDoes) {
    LoopbackHttpServer server([](const LoopbackRequest& req, LoopbackConnection& c) {
        c.send("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n\r\n");
        c.send("data: {\"choices\":[{\"delta\":{\"content\":\"a\"}}]}\ndata: [DONE]\n");
        // The 300 ms pause is well inside the 1000 ms idle timeout, so the piece sent after [DONE]
        // still arrives and joins the text as "ab".
        if (req.target == "/late/chat/completions") {
            std::this_thread::sleep_for(300ms);
            c.send("data: {\"choices\":[{\"delta\":{\"content\":\"b\"}}]}\n");
        } else {
            c.wait_for_close(10s);
        }
    });
    AiChatOptions options;
    options.idle_timeout = 1000ms;
    Deltas deltas;
    AiChatRequest late = request_to(server);
    late.url = server.url("/late/chat/completions");
    auto r = stream_chat_completion(late, deltas.sink(), options);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->text, "ab");

    const auto start = Clock::now();
    // This handler holds the connection for up to 10 s; the idle timeout ends the read after about
    // one second, well under the 8 s bound checked below.
    auto silent = stream_chat_completion(request_to(server), deltas.sink(), options);
    ASSERT_FALSE(silent);
    EXPECT_TRUE(silent.error().starts_with("AI stream read failed: ")) << silent.error();
    EXPECT_LT(Clock::now() - start, 8s);
}

TEST(AiChat, WholeAnswerParsing) {
    struct Case {
        std::string body;
        std::string text;  // the answer, or the error
        bool ok;
    } cases[] = {
        {R"({"model":"m","choices":[{"message":{"content":[{"text":"a"},{"text":1},{"text":"b"}]}}]})", "ab", true},
        {R"({"choices":[{"message":{"content":" x "}}]})", " x ", true},
        {R"({"error":{"message":"denied"},"choices":[{"message":{"content":"x"}}]})", "denied", false},
        {R"({"choices":[{}]})", "AI 返回空内容", false},
        {R"({"choices":[{"delta":{"content":"x"}}]})", "AI 返回空内容", false},
        {std::string(198, 'x') + "\xE4\xB8\xAD tail", "AI 返回非 JSON: " + std::string(198, 'x'), false},
    };
    // Cases: content given as parts joins their string text fields and skips non-strings;
    // whitespace in content is kept; an error object wins over choices; a choice with no message,
    // or with only a delta, gives the empty-content text; a non-JSON body is quoted only up to its
    // 198 letters, dropping the three-byte character after them.
    for (const auto& c : cases) {
        auto r = handle_ai_json(c.body);
        ASSERT_EQ(bool(r), c.ok) << c.body;
        EXPECT_EQ(c.ok ? r->first : r.error(), c.text) << c.body;
    }
}

}  // namespace
}  // namespace nookpane::net
