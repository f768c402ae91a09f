/*
 * Checks that finished HTTP answers are stored as files in the background. Each answer carries its
 * body and the request that names root, path and optional encoder; a batch is handed over with
 * Add, and the tests then poll the disk because writing may finish after Add returns. The writer
 * must be started first, and after Stop it still takes batches but writes nothing.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "http/CurlHttpRequest.h"
#include "http/CurlHttpResponse.h"
#include "http/ResponseFileWriter.h"
#include "support/TestSupport.h"

namespace {

using http::CCurlHttpRequest;
using http::CCurlHttpResponse;

// Builds an answer as if its download had succeeded. The response takes ownership of the request,
// so the request is filled in before the move.
std::unique_ptr<CCurlHttpResponse> Answer(const std::string& root, const std::string& path,
                                          const std::string& body, http::BodyFileEncoder encoder = nullptr) {
    auto request = std::make_unique<CCurlHttpRequest>();
    request->fileRoot = root;
    request->localPath = path;
    request->encodeForFile = encoder;
    auto response = std::make_unique<CCurlHttpResponse>(std::move(request));
    response->body.assign(body.begin(), body.end());
    response->ok = true;
    return response;
}

// Polls for up to 500 x 10 ms, about five seconds. Comparing the whole content means that a
// missing, older or half-written file just leads to another try.
bool WaitForFile(const std::string& path, const std::string& content) {
    for (int i = 0; i < 500; ++i) {
        if (testing_support::ReadFile(path) == content) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// An encoder changes the body in place, before it reaches the disk.
void Shout(std::vector<uint8_t>& body) {
    for (uint8_t& byte : body) {
        byte = static_cast<uint8_t>(std::toupper(byte));
    }
}

TEST(ResponseFileWriter, WritesEachBodyBelowItsRootEncodedAndInOrder) {
    testing_support::CTempDir cache;
    testing_support::CTempDir loose;
    http::ResponseFileWriter writer;
    ASSERT_TRUE(writer.Start());
    // A writer that is already running refuses a second start.
    EXPECT_FALSE(writer.Start());
    std::vector<std::unique_ptr<CCurlHttpResponse>> answers;
    answers.push_back(Answer(cache.Path(), "pics/a.png", "first"));
    answers.push_back(Answer(cache.Path(), "pics/a.png", "second"));  // the later answer wins
    answers.push_back(Answer(cache.Path(), "data/b.txt", "shout", Shout));
    // Without a root the path's own directory is made and trusted.
    answers.push_back(Answer("", loose / "deep/dir/c.txt", "loose"));
    writer.Add(std::move(answers));
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(WaitForFile(cache / "data/b.txt", "SHOUT"));
    EXPECT_TRUE(WaitForFile(cache / "pics/a.png", "second"));
    EXPECT_TRUE(WaitForFile(loose / "deep/dir/c.txt", "loose"));
}

TEST(ResponseFileWriter, NothingIsWrittenThroughALinkOrAfterStop) {
    testing_support::CTempDir cache;
    testing_support::CTempDir outside;
    // The directory "pics" inside the root is really a link that leads out of it.
    ASSERT_EQ(::symlink(outside.Path().c_str(), (cache / "pics").c_str()), 0);
    http::ResponseFileWriter writer;
    ASSERT_TRUE(writer.Start());
    std::vector<std::unique_ptr<CCurlHttpResponse>> answers;
    answers.push_back(Answer(cache.Path(), "pics/escape.png", "no"));
    // Answers are written in order, so once this marker exists the one before it has been dealt
    // with, and the missing file below is no matter of timing.
    answers.push_back(Answer(cache.Path(), "marker.txt", "done"));
    writer.Add(std::move(answers));
    ASSERT_TRUE(WaitForFile(cache / "marker.txt", "done"));
    struct stat info {};
    EXPECT_NE(::stat((outside / "escape.png").c_str(), &info), 0);

    writer.Stop();
    answers.push_back(Answer(cache.Path(), "late.txt", "late"));
    writer.Add(std::move(answers));
    EXPECT_TRUE(answers.empty());  // taken and dropped
    // Gives a writer that wrongly kept running time to create the file.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_NE(::stat((cache / "late.txt").c_str(), &info), 0);
}

}  // namespace
