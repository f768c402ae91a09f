// The loading window's steps without a window: which requests go out, what the status line and the
// progress bar show, and when the game may start, for the answers the servers may give.
#include "prepare/LoadingSteps.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "RecordingHost.h"
#include "prepare/FileChecksum.h"
#include "prepare/ResourceDictionary.h"
#include "support/CraftedZip.h"
#include "support/TestSupport.h"

namespace {

using testing_support::CTempDir;

// Keeps every status text in order and counts the bar's steps. Refresh is left unrecorded, so the
// tests do not fix how often the window is redrawn.
class CRecordingView : public prepare::ILoadingView {
public:
    void SetStatusText(const std::string& text) override { shown.push_back(text); }
    void StepProgress() override { ++steps; }
    void Refresh() override {}
    std::vector<std::string> shown;
    int steps = 0;
};

// A complete answer for request type 1. The CDN address has no final slash, so the later request
// addresses also show that one was added.
const std::string kParams =
    "<root><flashVars>port=1&amp;a=2</flashVars><cdnUrl>http://cdn.test/c</cdnUrl>"
    "<asynUrl>http://site.test/notice</asynUrl></root>";

// The steps object is built from the other members and must stay declared after them. The settings
// are filled in the constructor's body, when steps already exists, so these tests also depend on
// it reading the settings at the time of use.
class LoadingSteps : public testing::Test {
protected:
    LoadingSteps() {
        // Entry 0 is shown at the start, entry 1 after a good answer and entry 2 in front of a
        // failed address or file.
        settings.tipmsg = {"Connecting", "Step %d of 4 (100%%)", "Failed: ", "", ""};
        settings.connectPort = 7000;
        settings.aesKey = "0123456789abcdef";
    }
    void Answer(int type, bool ok, const std::string& body, const std::string& url = "http://u.test/x") {
        steps.OnAnswer(type, ok, reinterpret_cast<const uint8_t*>(body.data()), body.size(), url);
    }
    // The checksum file for the given game frame and dictionary texts.
    std::string ChecksumFile(const std::string& frame, const std::string& dictionary) {
        // Uses the same checksum routine as the product code, with the file's configured name and
        // the suffix list. The fixture does not set those names, and the tests expect them to be
        // GameFrame.dat and hashdict.txt.
        const auto sum = [this](const std::string& name, const std::string& text) {
            return std::to_string(prepare::BufferChecksum(name, reinterpret_cast<const uint8_t*>(text.data()),
                                                          text.size(), suffixes));
        };
        return sum(settings.swf, frame) + " " + sum(settings.hashdicttxt, dictionary);
    }
    // Leaves out the cdn and params lines, so a test can compare the request sequence alone.
    // Searching backwards from position 0 can match only at the start of the line.
    std::vector<std::string> Requests() const {
        std::vector<std::string> out;
        for (const std::string& call : host.calls) {
            if (call.rfind("request ", 0) == 0) {
                out.push_back(call);
            }
        }
        return out;
    }

    CTempDir dir;
    config::Settings settings;
    testing_support::CRecordingHost host;
    CRecordingView view;
    const prepare::SuffixList suffixes;
    prepare::CLoadingSteps steps{settings, host, view, dir.Path() + "/", suffixes};
};

TEST(LoadingStatusText, TipsByKindAndOutcome) {
    const std::array<std::string, 5> tips = {"Connecting", "Step %d (%s) %d %%", "Failed: ", "", ""};
    EXPECT_EQ(prepare::LoadingStatusText(tips, 0, true, 0, ""), "Connecting");
    // Only the first %d is the step; other conversions stand as written, %% is one percent sign.
    EXPECT_EQ(prepare::LoadingStatusText(tips, 2, true, 3, "x"), "Step 3 (%s) %d %");
    EXPECT_EQ(prepare::LoadingStatusText(tips, 2, false, 3, "http://a/b"), "Failed: http://a/b");
}

TEST_F(LoadingSteps, BothFilesStaleAreFetchedAndTheGameMayStartOnceBothAreWritten) {
    // The address already has a query, so the port joins it with an ampersand. The 7000 comes from
    // the fixture's settings.
    steps.Begin("http://site.test/game?sid=1");
    EXPECT_EQ(view.shown.back(), "Connecting");
    ASSERT_EQ(Requests(), std::vector<std::string>{
                              "request 1 http://site.test/game?sid=1&connectPort=7000&clientversionz=2"});

    Answer(1, true, kParams);
    EXPECT_EQ(view.shown.back(), "Step 1 of 4 (100%)");
    EXPECT_EQ(Requests().back(), "request 2 http://cdn.test/c/hashkey.txt");

    const std::string frame = "FWS movie bytes";
    const std::string dictionary = "res/a.png\t1\n";
    // The data folder is still empty, so neither file can match its checksum and both downloads
    // are requested, the dictionary before the frame.
    Answer(2, true, ChecksumFile(frame, dictionary));
    EXPECT_EQ(Requests(),
              (std::vector<std::string>{
                  "request 1 http://site.test/game?sid=1&connectPort=7000&clientversionz=2",
                  "request 5 http://site.test/notice", "request 2 http://cdn.test/c/hashkey.txt",
                  "request 3 http://cdn.test/c/hashdict.zip", "request 4 http://cdn.test/c/GameFrame.dat"}));
    // One step for each of the two good answers; stale files add none until their downloads
    // arrive.
    EXPECT_EQ(view.steps, 2);
    EXPECT_FALSE(steps.IsReady());

    Answer(4, true, frame);
    EXPECT_TRUE(steps.IsFrameReady());
    EXPECT_EQ(testing_support::ReadFile(dir / "GameFrame.dat"), frame);
    // The frame alone is not enough: the game may start only when the frame and the dictionary are
    // both ready.
    EXPECT_FALSE(steps.IsReady());
    steps.SetDictionaryReady();  // what installing the archive does
    EXPECT_TRUE(steps.IsReady());
    // Setting the dictionary flag directly does not move the bar, so the third step is the frame's
    // answer.
    EXPECT_EQ(view.steps, 3);
}

TEST_F(LoadingSteps, CurrentLocalFilesSaveTheirDownloads) {
    const std::string frame = "FWS movie bytes";
    const std::string dictionary = "res/a.png\t1\n";
    struct Case {
        const char* label;
        bool frameCurrent;
        bool dictionaryCurrent;
        std::vector<int> downloads;
    };
    const Case cases[] = {
        {"both current: ready in one go", true, true, {}},
        {"only the frame stale", false, true, {4}},
        {"only the dictionary stale", true, false, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CTempDir data;
        // A stale file is present but has other content, so it is the checksum and not mere
        // existence that decides about the download.
        testing_support::WriteFile(data / "GameFrame.dat", c.frameCurrent ? frame : "old movie");
        testing_support::WriteFile(data / "hashdict.txt", c.dictionaryCurrent ? dictionary : "old\t2\n");
        testing_support::CRecordingHost recording;
        CRecordingView shown;
        prepare::CLoadingSteps local(settings, recording, shown, data.Path() + "/", suffixes);
        local.Begin("http://site.test/game");
        const std::string params = kParams;
        local.OnAnswer(1, true, reinterpret_cast<const uint8_t*>(params.data()), params.size(), "u1");
        const std::string sums = ChecksumFile(frame, dictionary);
        local.OnAnswer(2, true, reinterpret_cast<const uint8_t*>(sums.data()), sums.size(), "u2");
        std::vector<int> downloads;
        for (const std::string& call : recording.calls) {
            if (call.rfind("request 3", 0) == 0 || call.rfind("request 4", 0) == 0) {
                // The text before the type is eight characters long, so index 8 holds its digit:
                // "request 4 ..." gives 4. This works only for one-digit types.
                downloads.push_back(call[8] - '0');
            }
        }
        EXPECT_EQ(downloads, c.downloads);
        EXPECT_EQ(local.IsFrameReady(), c.frameCurrent);
        EXPECT_EQ(local.IsDictionaryReady(), c.dictionaryCurrent);
        // Two answers step the bar twice, and a file that is already current takes the step its
        // download would have taken: 4 with both current, 3 with one.
        EXPECT_EQ(shown.steps, 2 + (c.frameCurrent ? 1 : 0) + (c.dictionaryCurrent ? 1 : 0));
        EXPECT_EQ(local.IsReady(), c.downloads.empty());
    }
}

TEST_F(LoadingSteps, BadAnswersShowTheFailedAddressAndStopTheSequence) {
    struct Case {
        int type;
        bool ok;
        std::string body;
    };
    // The first case has a perfect body and still fails, because the ok flag outranks the content.
    // The empty bodies show the reverse: ok alone is not enough either.
    const Case cases[] = {
        {1, false, kParams},  // the server failed
        {1, true, ""},        // status 200 with an empty body
        {2, false, "1 2"},   {3, false, "zip"}, {4, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        testing_support::CRecordingHost recording;
        CRecordingView shown;
        prepare::CLoadingSteps local(settings, recording, shown, dir.Path() + "/", suffixes);
        const std::string url = "http://cdn.test/failed" + std::to_string(c.type);
        local.OnAnswer(c.type, c.ok, reinterpret_cast<const uint8_t*>(c.body.data()), c.body.size(), url);
        EXPECT_EQ(shown.shown.back(), "Failed: " + url);
        EXPECT_EQ(shown.steps, 1);  // the bar steps even for a failure
        // A failed answer must not trigger the request that would normally follow. The streamed
        // call is evaluated only when the check fails, so front() is not reached on an empty list.
        EXPECT_TRUE(recording.calls.empty()) << recording.calls.front();
        EXPECT_FALSE(local.IsReady());
    }
    // Notices and unknown types are not the loading window's.
    Answer(5, true, "ok");
    // These go to the fixture's own steps object, which the loop above did not touch, so its view
    // must still be empty.
    Answer(9, true, "x");
    EXPECT_TRUE(view.shown.empty());
    EXPECT_EQ(view.steps, 0);
}

TEST_F(LoadingSteps, AChecksumFileThatCannotBeReadFailsItsStep) {
    const std::string url = "http://cdn.test/c/hashkey.txt";
    // An error page served with a good status must not count as checksums. The step is stricter
    // than ParseChecksumFile, which accepts " 12 34" and reads it as 0 and 12.
    const std::string bodies[] = {
        "<html><head><title>502 Bad Gateway</title></head></html>", "Not Found", "12345", " 12 34", "12 abc",
    };
    for (const std::string& body : bodies) {
        SCOPED_TRACE(body);
        testing_support::CRecordingHost recording;
        CRecordingView shown;
        prepare::CLoadingSteps local(settings, recording, shown, dir.Path() + "/", suffixes);
        local.OnAnswer(2, true, reinterpret_cast<const uint8_t*>(body.data()), body.size(), url);
        EXPECT_EQ(shown.shown.back(), "Failed: " + url);
        EXPECT_EQ(shown.steps, 1);
        // No download may start from a bad checksum file, since there would be nothing to check
        // the downloaded frame against.
        EXPECT_TRUE(recording.calls.empty()) << recording.calls.front();
        EXPECT_FALSE(local.IsFrameReady());
        EXPECT_FALSE(local.IsDictionaryReady());
    }
}

TEST_F(LoadingSteps, ADownloadedGameFrameMustMatchTheChecksumFileAndBeWritten) {
    const std::string frame = "FWS the listed movie";
    const std::string dictionary = "res/a.png\t1\n";
    const std::string frameUrl = "http://cdn.test/c/GameFrame.dat";
    // What the status line names after the answer: the step done, the address whose download was
    // wrong, or the local file that could not take a good download.
    enum Shown { kStep, kAddress, kFile };
    struct Case {
        const char* label;
        std::string body;
        bool writable;
        Shown shown;
        // Has a default so that only the case that blocks the new copy needs to name it.
        bool partBlocked = false;
    };
    const Case cases[] = {
        {"the listed movie", frame, true, kStep},
        {"cut short", frame.substr(0, 9), true, kAddress},
        {"another version", "FWS an older movie, longer", true, kAddress},
        {"the data folder cannot take it", frame, false, kFile},
        // The new copy is written beside the old one: where that fails, the old one stays whole.
        {"the new copy cannot be written", frame, true, kFile, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CTempDir data;
        // The old movie forces a frame download, while the matching dictionary is ready at once.
        // That leaves the frame as the only thing IsReady depends on in the checks below.
        testing_support::WriteFile(data / "GameFrame.dat", "old movie");
        testing_support::WriteFile(data / "hashdict.txt", dictionary);
        if (!c.writable) {
            // A folder in the file's place: the write fails whoever runs the test.
            std::remove((data / "GameFrame.dat").c_str());
            testing_support::WriteTree(data.Path(), {{"GameFrame.dat/blocker", ""}});
        }
        if (c.partBlocked) {
            // A folder under the name of the temporary copy makes writing that copy fail while
            // GameFrame.dat itself stays an ordinary file.
            testing_support::WriteTree(data.Path(), {{"GameFrame.dat.part/blocker", ""}});
        }
        testing_support::CRecordingHost recording;
        CRecordingView shown;
        prepare::CLoadingSteps local(settings, recording, shown, data.Path() + "/", suffixes);
        const std::string params = kParams;
        local.OnAnswer(1, true, reinterpret_cast<const uint8_t*>(params.data()), params.size(), "u1");
        const std::string sums = ChecksumFile(frame, dictionary);
        local.OnAnswer(2, true, reinterpret_cast<const uint8_t*>(sums.data()), sums.size(), "u2");
        // Makes sure the case has reached the frame download; otherwise the checks after the
        // answer could pass or fail for an unrelated reason.
        ASSERT_EQ(recording.calls.back(), "request 4 " + frameUrl);
        ASSERT_TRUE(local.IsDictionaryReady());

        local.OnAnswer(4, true, reinterpret_cast<const uint8_t*>(c.body.data()), c.body.size(), frameUrl);
        const bool ready = c.shown == kStep;
        EXPECT_EQ(local.IsFrameReady(), ready);
        EXPECT_EQ(local.IsReady(), ready);
        // The division operator binds tighter than the plus, so the folder and file name are
        // joined before the prefix is added. A bad download names its address, a failed write
        // names the local path.
        const std::string expected[] = {"Step 4 of 4 (100%)", "Failed: " + frameUrl,
                                        "Failed: " + data / "GameFrame.dat"};
        EXPECT_EQ(shown.shown.back(), expected[c.shown]);
        // Two answers, the dictionary that was already current, and the frame's answer, which
        // steps the bar whether or not it succeeds.
        EXPECT_EQ(shown.steps, 4);
        // In the unwritable case a folder stands in the file's place, so there is no old copy to
        // compare.
        if (c.writable) {
            // A download that is not the listed version never replaces the local copy.
            EXPECT_EQ(testing_support::ReadFile(data / "GameFrame.dat"), ready ? frame : "old movie");
        }
    }
}

// A good dictionary archive that the data folder cannot take: the status names the file, not the CDN
// address that served the archive, and the game does not start without its dictionary.
TEST_F(LoadingSteps, ADictionaryThatCannotBeWrittenNamesTheLocalFile) {
    const std::string dictionary = "res/a.png\t1\n";
    const std::vector<uint8_t> zip =
        testing_support::CraftZip({.name = "hashdict.txt", .content = dictionary});
    const std::string archive(zip.begin(), zip.end());
    const std::string archiveUrl = "http://cdn.test/c/hashdict.zip";
    testing_support::WriteTree(dir.Path(), {{"hashdict.txt/blocker", ""}});  // a folder in the file's place
    testing_support::CCapturingMessageBox box;
    // Sent without the earlier answers: the archive is installed on its own, with no checksum file
    // needed first.
    Answer(3, true, archive, archiveUrl);
    EXPECT_EQ(view.shown.back(), "Failed: " + dir / "hashdict.txt");
    EXPECT_EQ(view.steps, 1);
    EXPECT_FALSE(steps.IsDictionaryReady());
    // The failure is told in the status line alone; a message box would wrongly blame the archive.
    EXPECT_TRUE(box.Messages().empty());

    // The same archive where the file can be written completes the step.
    std::remove((dir / "hashdict.txt/blocker").c_str());
    // The blocker is deleted first because a folder must be empty before it can be removed.
    std::remove((dir / "hashdict.txt").c_str());
    Answer(3, true, archive, archiveUrl);
    // The number is the answer's type and not a count of steps: this is only the second answer,
    // yet it reads Step 3.
    EXPECT_EQ(view.shown.back(), "Step 3 of 4 (100%)");
    EXPECT_TRUE(steps.IsDictionaryReady());
    EXPECT_EQ(testing_support::ReadFile(dir / "hashdict.txt"), dictionary);
}

}  // namespace
