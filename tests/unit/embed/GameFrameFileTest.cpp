/*
 * Checks the step from a game frame on disk to its consumer: ReadGameFrame reads the file,
 * deciphers it with the key and hands the movie to a sink, whose answer becomes its own. A missing
 * or empty file ends quietly with false, while failed deciphering also shows a message; in neither
 * case is the sink called.
 */
#include "embed/GameFrameFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "embed/GameFrameCipher.h"
#include "support/TestSupport.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing_support::CCapturingMessageBox;
using testing_support::CTempDir;

constexpr const char* kKey = "0123456789abcdef";

// The count tells a sink that was never called from one that was given an empty movie.
struct Received {
    int calls = 0;
    std::string movie;
};

embed::GameFrameSink SinkInto(Received& received, bool answer = true) {
    // Holds received by reference, so that record must outlive the sink. The movie is copied, so
    // the checks do not depend on the reader's buffer after the call.
    return [&received, answer](const uint8_t* movie, size_t length) {
        ++received.calls;
        received.movie.assign(reinterpret_cast<const char*>(movie), length);
        return answer;
    };
}

TEST(GameFrameFileTest, HandsTheDecipheredMovieToTheSink) {
    CTempDir dir;
    CCapturingMessageBox box;
    const std::string movie = "FWS\x0b a movie of some length, not a multiple of sixteen";
    // Enciphering keeps the length, so the frame needs exactly as many bytes as the movie.
    std::string frame(movie.size(), '\0');
    ASSERT_EQ(embed::EncryptGameFrame(reinterpret_cast<const uint8_t*>(movie.data()),
                                      static_cast<int64_t>(movie.size()), kKey,
                                      reinterpret_cast<uint8_t*>(frame.data())),
              static_cast<int64_t>(movie.size()));
    testing_support::WriteFile(dir / "GameFrame.dat", frame);

    Received received;
    EXPECT_TRUE(embed::ReadGameFrame(dir / "GameFrame.dat", kKey, SinkInto(received)));
    EXPECT_EQ(received.calls, 1);
    EXPECT_EQ(received.movie, movie);

    Received refused;
    // The file is fine here; the sink's false alone makes the read fail, without a message.
    EXPECT_FALSE(embed::ReadGameFrame(dir / "GameFrame.dat", kKey, SinkInto(refused, false)));
    EXPECT_EQ(refused.calls, 1);
    EXPECT_THAT(box.Messages(), IsEmpty());
}

TEST(GameFrameFileTest, MissingOrEmptyFilesFailWithoutAMessage) {
    CTempDir dir;
    CCapturingMessageBox box;
    testing_support::WriteFile(dir / "empty.dat", "");
    // The third path is the directory itself, which must fail like a missing file.
    for (const std::string& path : {dir / "missing.dat", dir / "empty.dat", dir.Path()}) {
        SCOPED_TRACE(path);
        Received received;
        EXPECT_FALSE(embed::ReadGameFrame(path, kKey, SinkInto(received)));
        EXPECT_EQ(received.calls, 0);
    }
    EXPECT_THAT(box.Messages(), IsEmpty());
}

TEST(GameFrameFileTest, FailedDecipheringShowsTheLoadError) {
    CTempDir dir;
    CCapturingMessageBox box;
    testing_support::WriteFile(dir / "GameFrame.dat", std::string(64, 'x'));
    Received received;
    // The key has 11 characters, which is no AES key size, so the file is read but deciphering
    // fails.
    EXPECT_FALSE(embed::ReadGameFrame(dir / "GameFrame.dat", "a short key", SinkInto(received)));
    EXPECT_EQ(received.calls, 0);
    EXPECT_THAT(box.Messages(), ElementsAre("|load game main engineer error"));
}

}  // namespace
