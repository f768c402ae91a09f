// The network checks of the doctor: what a client of the package does, step by step, with the client's
// own rules deciding each step. Only GET requests are sent, and the notice address (asynUrl), whose
// request the operator counts as a player's, is not requested.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "DoctorChecks.h"
#include "DoctorMessages.h"
#include "FileBytes.h"
#include "app/UpdateBuildCheck.h"
#include "app/UpdateVersion.h"
#include "base/string/WebAddress.h"
#include "embed/GameFrameCipher.h"
#include "prepare/FileChecksum.h"
#include "prepare/GameAddress.h"
#include "prepare/GameParams.h"
#include "prepare/ResourceCache.h"
#include "prepare/ResourceDictionary.h"
#include "prepare/ResourceName.h"
#include "prepare/SuffixList.h"

namespace tools {

namespace {

// A launcher page slower than this leaves the player looking at an empty area.
constexpr long long kPageTimeLimitMs = 10000;

// A folder of its own under $TMPDIR for what the checks unpack; removed with its files.
class CScratchFolder {
public:
    // mkdtemp creates the folder and writes its final name over the X characters, which is why it
    // gets the string's own writable buffer. An unset or empty TMPDIR selects /tmp.
    CScratchFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/doctor.XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) {
            m_path = pattern;
        }
    }
    // rmdir removes only an empty folder, so the files go first. A file put there without asking
    // File() for its path would keep the folder alive. unlink fails on a path that was handed out
    // but never written, and that is ignored.
    ~CScratchFolder() {
        for (const std::string& file : m_files) {
            unlink(file.c_str());
        }
        if (!m_path.empty()) {
            rmdir(m_path.c_str());
        }
    }
    // A copy would share the path, and the first of the two to be destroyed would delete the
    // folder under the other.
    CScratchFolder(const CScratchFolder&) = delete;
    CScratchFolder& operator=(const CScratchFolder&) = delete;

    // The path of file `name` inside; remembered for removal.
    std::string File(const std::string& name) {
        m_files.push_back(m_path + "/" + name);
        return m_files.back();
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    std::vector<std::string> m_files;
};

// Stands in for the application while the client's preparation routines run.
class CRecordingHost : public prepare::IPrepareHost {
public:
    // CheckCdn needs nothing from the host but the ready signal, so the other notifications are
    // dropped.
    void SetGameParams(const std::string&) override {}
    void SetCdnAddress(const std::string&) override {}
    void SubmitRequest(int, const std::string&) override {}
    // CheckCdn reads this flag after InstallDictionary, which it calls without using a return
    // value, to learn whether the archive was installed.
    void SetDictionaryReady() override { dictionaryReady = true; }
    bool dictionaryReady = false;
};

bool IsGood(const FetchResult& answer) {
    // An answer is good as the loading window counts it: status 200 and a body.
    return answer.ok && !answer.body.empty();
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// "&amp;" and the other entities a link address can hold in a page.
std::string DecodeEntities(const std::string& text) {
    // The text is decoded in a single pass and decoded characters are not looked at again, so
    // "&amp;lt;" becomes "&lt;" and not "<".
    static const std::pair<const char*, char> kEntities[] = {
        {"&amp;", '&'}, {"&quot;", '"'}, {"&#39;", '\''}, {"&lt;", '<'}, {"&gt;", '>'}};
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        bool replaced = false;
        for (const auto& [entity, character] : kEntities) {
            if (text.compare(i, std::strlen(entity), entity) == 0) {
                out += character;
                // One less than the entity's length, because the loop's own ++i takes the last
                // step: for "&amp;" i moves by 4 here and by 1 there.
                i += std::strlen(entity) - 1;
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            out += text[i];
        }
    }
    return out;
}

// `reference` made absolute against the page at `base`, as a browser resolves a link.
std::string ResolveLink(const std::string& base, const std::string& reference) {
    if (reference.find("://") != std::string::npos) {
        return reference;
    }
    const size_t scheme = base.find("://");
    if (scheme == std::string::npos) {
        return reference;
    }
    if (reference.rfind("//", 0) == 0) {
        return base.substr(0, scheme + 1) + reference;
    }
    // The search starts behind "://", so that the slash found is the first one after the host and
    // not one of the scheme's.
    const size_t pathStart = base.find('/', scheme + 3);
    const std::string origin = pathStart == std::string::npos ? base : base.substr(0, pathStart);
    if (!reference.empty() && reference[0] == '/') {
        return origin + reference;
    }
    std::string path = pathStart == std::string::npos ? "/" : base.substr(pathStart);
    path = path.substr(0, path.find_first_of("?#"));
    return origin + path.substr(0, path.rfind('/') + 1) + reference;
}

// The game address the page leads to: the first link whose address the launcher takes as a game link.
std::optional<std::string> GameAddressInPage(const std::string& page, const std::string& pageUrl,
                                             const std::string& header) {
    // The page is searched once for each quote style, so a matching double-quoted link wins over a
    // single-quoted one that stands earlier in the page.
    for (const char* attribute : {"href=\"", "href='"}) {
        // Index 5 is the quote that ends the search text, and the same character closes the
        // address. The address itself starts at index 6.
        const char quote = attribute[5];
        for (size_t at = page.find(attribute); at != std::string::npos; at = page.find(attribute, at + 1)) {
            const size_t start = at + 6;
            const size_t end = page.find(quote, start);
            // Without a closing quote there can be no further link of this style either, so the
            // search goes on with the other style.
            if (end == std::string::npos) {
                break;
            }
            // Entities are decoded before the address is resolved and tested, because the page
            // holds it as HTML text: "?a=1&amp;b=2" has to be judged as "?a=1&b=2".
            const std::string url = ResolveLink(pageUrl, DecodeEntities(page.substr(start, end - start)));
            if (auto address = prepare::GameAddressFromUrl(url, header)) {
                return address;
            }
        }
    }
    return std::nullopt;
}

// The launcher's web areas and link buttons; answers the bodies of the web areas with their addresses.
std::vector<std::pair<std::string, std::string>> CheckPages(const config::Settings& settings,
                                                            CDoctorFetcher& fetcher, CDoctorReport& report) {
    std::vector<std::pair<std::string, std::string>> pages;
    for (size_t i = 0; i < settings.links.size(); ++i) {
        const config::LinkRecord& link = settings.links[i];
        // Type 4 is reported as a web area and type 1 as a link button; links of other types are
        // passed over without a line in the report.
        const bool area = link.type == 4;
        if (!area && link.type != 1) {
            continue;
        }
        // The index counts from 0 and the [linkN] sections from 1, so links[0] is reported as
        // "page link1".
        const std::string name = "page link" + std::to_string(i + 1);
        const std::string what = area ? "web area" : "link button";
        if (!kolib::string::IsWebAddress(link.url)) {
            report.Fail(name, "the " + what + "'s url " + Quoted(link.url) + " is no http or https address",
                        "set url in [link" + std::to_string(i + 1) + "] to the page's full address");
            continue;
        }
        const FetchResult answer = fetcher.Get(link.url);
        const std::string took = std::to_string(answer.elapsedMs) + " ms";
        // The status alone decides here, so a page with an empty body passes, unlike the loading
        // window's files, which go through IsGood.
        if (answer.status < 200 || answer.status > 299) {
            report.Fail(name, link.url + " (" + what + ") answered " + answer.Describe(),
                        "publish the page at that address on the web server, or correct url in [link" +
                            std::to_string(i + 1) + "]");
        } else if (answer.elapsedMs > kPageTimeLimitMs) {
            report.Fail(name,
                        link.url + " (" + what + ") took " + took + ", more than " +
                            std::to_string(kPageTimeLimitMs / 1000) + " s",
                        "make the page answer faster (players see an empty area meanwhile)");
        } else {
            report.Pass(name, link.url + " (" + what + ") answered status " + std::to_string(answer.status) +
                                  " in " + took);
        }
        // Decided apart from the report above: a web area that failed for being slow has still
        // delivered its body, and FindGameAddress can search it for the game link. Link buttons
        // are checked but their pages are not searched.
        if (area && answer.status >= 200 && answer.status <= 299) {
            pages.emplace_back(link.url, std::string(answer.body.begin(), answer.body.end()));
        }
    }
    return pages;
}

// Tries the sources in order of precedence: --game, then firstUrl, then the links in the web areas
// in the order of the settings. When all of them fail it reports the reason and answers nullopt,
// and CheckDeployment then skips the steps that need the address.
std::optional<std::string> FindGameAddress(const config::Settings& settings, const DoctorOptions& options,
                                           const std::vector<std::pair<std::string, std::string>>& pages,
                                           CDoctorReport& report) {
    if (!options.gameUrl.empty()) {
        report.Pass("game link", options.gameUrl + " (given with --game)");
        return options.gameUrl;
    }
    // Length 1 is a case of its own: such a firstUrl is no address but says that the command line
    // supplies it. The web areas are still searched then, and the failure for it is reported only
    // when they hold no game link.
    if (settings.firstUrl.size() > 1) {
        report.Pass("game link", settings.firstUrl + " (firstUrl: the game window opens at start)");
        return settings.firstUrl;
    }
    for (const auto& [url, body] : pages) {
        if (auto address = GameAddressInPage(body, url, settings.gameheader)) {
            report.Pass("game link", *address + " (a link in " + url + " holding gameheader " +
                                         Quoted(settings.gameheader) + ")");
            return address;
        }
    }
    const bool anyArea = std::any_of(settings.links.begin(), settings.links.end(),
                                     [](const config::LinkRecord& link) { return link.type == 4; });
    // A web area missing from pages has already been reported as failed by CheckPages, either for
    // its url or for its status. With none left to search, this check is skipped instead of
    // blaming gameheader for a page that could not be read.
    if (settings.firstUrl.size() != 1 && anyArea && pages.empty()) {
        report.Skip("game link", "no web area of the launcher could be read");
    } else if (settings.firstUrl.size() == 1) {
        report.Fail("game link", "firstUrl is one character: the game address comes from the command line",
                    "run the doctor with --game URL, the address players start the game with");
    } else {
        report.Fail("game link",
                    "no link in the launcher's web areas holds gameheader " + Quoted(settings.gameheader) +
                        ": players cannot start the game",
                    "link the game from a launcher page with an address holding gameheader, or correct "
                    "gameheader in [global] (or give the address with --game)");
    }
    return std::nullopt;
}

// What CheckGameParams hands on to CheckCdn. File names are appended to the address directly, with
// no separator put between.
struct CdnPlan {
    std::string address;      // the normalised CDN address
    std::string checksumUrl;  // as the client asks for it
};

// Builds the parameter request, reads the answer and derives the CDN addresses from it. The first
// failure is reported and ends the function with nullopt, since each stage needs the result of the
// one before.
std::optional<CdnPlan> CheckGameParams(const config::Settings& settings, const std::string& gameAddress,
                                       int port, CDoctorFetcher& fetcher, CDoctorReport& report) {
    const std::string url = prepare::BuildParamUrl(gameAddress, port);
    const FetchResult answer = fetcher.Get(url);
    if (!IsGood(answer)) {
        // The quoted text is put together from tipmsg[2] and the address, so that the operator can
        // match the report with what a player sees. The CDN checks below build their messages the
        // same way.
        report.Fail("game parameters",
                    url + " answered " + (answer.ok ? std::string("an empty body") : answer.Describe()) +
                        ": the loading window shows " + Quoted(settings.tipmsg[2] + url) + " and stops",
                    "make the game server answer the parameter request with its XML");
        return std::nullopt;
    }
    const prepare::GameParamsAnswer params = prepare::ParseGameParams(answer.body.data(), answer.body.size());
    // The failures are told apart by what the player meets: without a usable root element the
    // window waits forever, while a missing value shows an error and stops the game.
    switch (params.status) {
        case prepare::GameParamsAnswer::Status::kNotXml:
        case prepare::GameParamsAnswer::Status::kNoRoot:
            report.Fail("game parameters", url + ": " + params.problem + ": the loading window waits forever",
                        "answer an XML document whose root element is <root>");
            return std::nullopt;
        case prepare::GameParamsAnswer::Status::kMissingValue:
            report.Fail(
                "game parameters",
                url + ": " + params.problem + ": the player sees \"xml param error\" and the game stops",
                "give <root> the elements flashVars, cdnUrl and asynUrl, each with its text");
            return std::nullopt;
        case prepare::GameParamsAnswer::Status::kOk:
            break;
    }
    report.Pass("game parameters", url + ": flashVars, cdnUrl and asynUrl present");
    const std::optional<std::string> cdn = prepare::NormaliseCdnAddress(params.cdnUrl);
    if (!cdn) {
        report.Fail("cdn address",
                    "cdnUrl " + Quoted(params.cdnUrl) +
                        " is shorter than 2 bytes: the player sees \"cdn address is nill\"",
                    "put the CDN's full address into cdnUrl");
        return std::nullopt;
    }
    // The cdnUrl as received is added only when normalising changed it, to explain why the address
    // differs from the one the server sent.
    report.Pass("cdn address", *cdn + (*cdn == params.cdnUrl ? ""
                                                             : " (cdnUrl " + Quoted(params.cdnUrl) +
                                                                   " as the client uses it)"));
    // The checksum address is built from cdnUrl as it was received, not from the normalised
    // address, so the two members must not be derived from each other.
    return CdnPlan{*cdn, prepare::ChecksumFileUrl(params.cdnUrl, settings.hashkey)};
}

// Fetches the resources the dictionary lists and compares their checksums, sorting the bad ones
// into three lists: names refused before a request, files not delivered, and files with another
// checksum. The check passes only when all three are empty.
void CheckResources(const std::string& cdn, const prepare::ResourceDictionary& dictionary,
                    const prepare::SuffixList& suffixes, const DoctorOptions& options,
                    CDoctorFetcher& fetcher, CDoctorReport& report) {
    const std::vector<std::pair<std::string, int32_t>> records = dictionary.Records();
    std::vector<std::string> refused;
    std::vector<std::string> urls;
    // Ties answers back to records, because refused names get no request. With three records of
    // which the second is refused, fetched is {0, 2}, and answers[1] belongs to records[2].
    std::vector<size_t> fetched;
    for (size_t i = 0; i < records.size(); ++i) {
        if (!prepare::IsSafeResourceName(records[i].first)) {
            refused.push_back(records[i].first);
        } else {
            urls.push_back(prepare::ResourceDownloadUrl(cdn, records[i].first));
            fetched.push_back(i);
        }
    }
    const auto bar = [&options](size_t done, size_t total) {
        if (!options.progress) {
            return;
        }
        constexpr size_t kWidth = 40;
        // Integer division rounds down: 5 of 12 fills 5 * 40 / 12 = 16 places, and the bar is full
        // only at the end. A total of 0 counts as full, which also avoids dividing by zero.
        const size_t filled = total == 0 ? kWidth : done * kWidth / total;
        std::fprintf(stderr, "\r[%s%s] %zu/%zu resources", std::string(filled, '#').c_str(),
                     std::string(kWidth - filled, ' ').c_str(), done, total);
        if (done == total) {
            std::fputc('\n', stderr);
        }
        std::fflush(stderr);
    };
    // The loop below pairs the answers with the requests by position, so they have to come back in
    // the order of urls.
    const std::vector<FetchResult> answers = fetcher.GetAll(urls, bar);
    std::vector<std::string> missing;
    std::vector<std::string> wrong;
    unsigned long long bytes = 0;
    long long elapsed = 0;
    for (size_t k = 0; k < answers.size(); ++k) {
        const auto& [name, checksum] = records[fetched[k]];
        const FetchResult& answer = answers[k];
        // The requests run in parallel, so the slowest one is reported; a sum would count
        // overlapping time several times.
        elapsed = std::max(elapsed, answer.elapsedMs);
        // Tests ok and not IsGood, so an empty resource is not called missing; its checksum
        // decides.
        if (!answer.ok) {
            missing.push_back(name + " (" + answer.Describe() + ")");
            continue;
        }
        bytes += answer.body.size();
        if (prepare::BufferChecksum(name, answer.body.data(), answer.body.size(), suffixes) != checksum) {
            wrong.push_back(name);
        }
    }
    if (missing.empty() && wrong.empty() && refused.empty()) {
        report.Pass("resources", "all " + std::to_string(records.size()) +
                                     " resources of the dictionary fetched (" + std::to_string(bytes) +
                                     " bytes in " + std::to_string(elapsed) +
                                     " ms), each with its listed checksum");
        return;
    }
    // An answer is either missing or wrong, never both, so the subtraction cannot go below zero.
    // With 10 records, 1 refused, 2 missing and 1 wrong, 9 answers leave 9 - 2 - 1 = 6, shown as
    // "6 of 10".
    std::string found = std::to_string(answers.size() - missing.size() - wrong.size()) + " of " +
                        std::to_string(records.size()) + " resources good";
    if (!missing.empty()) {
        found += "; " + std::to_string(missing.size()) + " missing: " + JoinSome(missing);
    }
    if (!wrong.empty()) {
        found += "; " + std::to_string(wrong.size()) + " not the listed version: " + JoinSome(wrong);
    }
    if (!refused.empty()) {
        found +=
            "; " + std::to_string(refused.size()) + " names the file service refuses: " + JoinSome(refused);
    }
    report.Fail("resources", found + " (the game never gets these files)",
                "upload the files the dictionary lists, or rebuild the CDN with launcher-tool cdn and upload "
                "all of it");
}

// Checks the checksum file, the dictionary and the game frame one after another, and a failure of
// one does not stop the others. One run thus shows what has to be uploaded again; comparisons that
// lack one side are skipped.
void CheckCdn(const config::Settings& settings, const prepare::SuffixList& suffixes, const CdnPlan& cdn,
              const DoctorOptions& options, CDoctorFetcher& fetcher, CDoctorReport& report) {
    const FetchResult checksumAnswer = fetcher.Get(cdn.checksumUrl);
    // Stays empty when the file was not delivered or could not be parsed; the second test below
    // assigns it inside its condition. The two checksum comparisons further down look at it before
    // they use a value.
    std::optional<prepare::ChecksumPair> checksums;
    if (!IsGood(checksumAnswer)) {
        report.Fail("checksum file",
                    cdn.checksumUrl + " answered " + checksumAnswer.Describe() +
                        ": the loading window shows " + Quoted(settings.tipmsg[2] + cdn.checksumUrl),
                    "upload the checksum file that launcher-tool cdn wrote (" + settings.hashkey + ")");
    } else if (!(checksums =
                     prepare::ParseChecksumFile(checksumAnswer.body.data(), checksumAnswer.body.size()))) {
        report.Fail(
            "checksum file",
            cdn.checksumUrl + " holds no two numbers separated by a space: the loading window waits forever",
            "upload the checksum file that launcher-tool cdn wrote");
    } else {
        // The checksums are held as signed 32-bit numbers and shown unsigned, so a stored -1 reads
        // 4294967295. The other checksum messages use the same cast and can be compared with this
        // line.
        report.Pass("checksum file", cdn.checksumUrl + ": game frame " +
                                         std::to_string(static_cast<uint32_t>(checksums->frame)) +
                                         ", dictionary " +
                                         std::to_string(static_cast<uint32_t>(checksums->dictionary)));
    }

    // The dictionary archive, unpacked and loaded by the client's own routines.
    CScratchFolder scratch;
    const std::string archiveUrl = cdn.address + settings.hashdictzip;
    const FetchResult archive = fetcher.Get(archiveUrl);
    prepare::ResourceDictionary dictionary;
    bool dictionaryLoaded = false;
    if (!IsGood(archive)) {
        report.Fail(
            "dictionary",
            archiveUrl + " answered " + archive.Describe() + ": the loading window shows " +
                Quoted(settings.tipmsg[2] + archiveUrl),
            "upload the dictionary archive that launcher-tool cdn wrote (" + settings.hashdictzip + ")");
    } else {
        CRecordingHost host;
        // Has to exist before InstallDictionary runs, as the first text it holds is quoted below
        // as what the player sees.
        CMessageCatcher messages;
        // Has to name the same file that InstallDictionary is told to write, folder and
        // hashdicttxt, because Load and the checksum read it back from here. Asking File() for it
        // also marks it for removal.
        const std::string path = scratch.File(settings.hashdicttxt);
        prepare::InstallDictionary(host, archive.body.data(), archive.body.size(), scratch.Path() + "/",
                                   settings.hashdicttxt);
        if (!host.dictionaryReady) {
            report.Fail(
                "dictionary",
                archiveUrl + ": the player sees " +
                    Quoted(messages.Texts().empty() ? std::string("nothing") : messages.Texts().front()) +
                    " and the loading window waits forever",
                "upload a ZIP archive holding " + settings.hashdicttxt + " (launcher-tool cdn writes it)");
        } else if (!dictionary.Load(path)) {
            report.Fail("dictionary", archiveUrl + ": " + settings.hashdicttxt + " cannot be read",
                        "rebuild the CDN with launcher-tool cdn");
        } else {
            dictionaryLoaded = true;
            report.Pass("dictionary", archiveUrl + " holds " + settings.hashdicttxt + " with " +
                                          std::to_string(dictionary.Size()) + " resources");
            // Taken over the unpacked text file and not the archive, so packing the same
            // dictionary again with other ZIP settings does not change the result.
            const std::optional<int32_t> own = prepare::TryFileChecksum(path, false, suffixes);
            if (checksums && own) {
                if (*own == checksums->dictionary) {
                    report.Pass("dictionary checksum",
                                std::to_string(static_cast<uint32_t>(*own)) + " as the checksum file says");
                } else {
                    report.Fail("dictionary checksum",
                                settings.hashdicttxt + " has checksum " +
                                    std::to_string(static_cast<uint32_t>(*own)) +
                                    ", the checksum file says " +
                                    std::to_string(static_cast<uint32_t>(checksums->dictionary)) +
                                    ": every start downloads the dictionary again",
                                "upload the checksum file and the archive of the same launcher-tool cdn run");
                }
            } else {
                report.Skip("dictionary checksum", "the checksum file cannot be read");
            }
        }
    }

    const std::string frameUrl = cdn.address + settings.swf;
    const FetchResult frame = fetcher.Get(frameUrl);
    if (!IsGood(frame)) {
        report.Fail("game frame",
                    frameUrl + " answered " + frame.Describe() + ": the loading window shows " +
                        Quoted(settings.tipmsg[2] + frameUrl),
                    "upload the enciphered game frame that launcher-tool cdn wrote (" + settings.swf + ")");
    } else {
        report.Pass("game frame", frameUrl + ": " + std::to_string(frame.body.size()) + " bytes");
        // Computed over the enciphered bytes as they were served, which is why it comes before
        // deciphering and does not depend on aesKey.
        const int32_t own =
            prepare::BufferChecksum(settings.swf, frame.body.data(), frame.body.size(), suffixes);
        if (!checksums) {
            report.Skip("game frame checksum", "the checksum file cannot be read");
        } else if (own != checksums->frame) {
            report.Fail("game frame checksum",
                        settings.swf + " has checksum " + std::to_string(static_cast<uint32_t>(own)) +
                            ", the checksum file says " +
                            std::to_string(static_cast<uint32_t>(checksums->frame)) +
                            ": clients take their copy for stale and download the game frame at every start",
                        "upload the checksum file and the game frame of the same launcher-tool cdn run");
        } else {
            report.Pass("game frame checksum",
                        std::to_string(static_cast<uint32_t>(own)) + " as the checksum file says");
        }
        // Larger than the frame; the length that DecryptGameFrame answers says how much of it
        // counts, and the header test is given no more than that.
        std::vector<uint8_t> movie(frame.body.size() + 200);
        const int64_t length =
            embed::DecryptGameFrame(frame.body.data(), static_cast<int64_t>(frame.body.size()),
                                    settings.aesKey.c_str(), movie.data());
        // Needed beside the checksum, which can match although the frame was enciphered with
        // another key. Deciphering cannot notice a wrong key by itself, so the movie signature is
        // the evidence. A result of 0 or less is reported as the same failure.
        if (length > 0 && embed::IsMovieHeader(movie.data(), static_cast<size_t>(length))) {
            report.Pass("game frame cipher", "deciphers with the package's aesKey to a Flash movie");
        } else {
            report.Fail(
                "game frame cipher",
                "deciphered with the package's aesKey it is no Flash movie (no FWS, CWS or ZWS header): "
                "the game window stays empty",
                "encipher the game movie with the aesKey of this package (launcher-tool cdn --key)");
        }
    }

    // The dictionary object exists even when loading failed, so the flag has to be asked: an empty
    // list of records would go through CheckResources as a pass with 0 resources.
    if (!options.deep) {
        report.Skip("resources", "run with --deep to fetch every resource of the dictionary");
    } else if (!dictionaryLoaded) {
        report.Skip("resources", "the dictionary cannot be read");
    } else {
        CheckResources(cdn.address, dictionary, suffixes, options, fetcher, report);
    }
}

// Follows the client's update: version text, comparison, download, then the verdict on the build.
// Whichever way it leaves, it has reported one line for "version text" and one for "update build",
// so keep that pair when adding a return.
void CheckUpdate(const config::Settings& settings, const std::string& updateKey, CDoctorFetcher& fetcher,
                 CDoctorReport& report) {
    // Running without an update server is a valid choice, so it counts as passed and not as
    // failed.
    if (settings.server.empty()) {
        report.Pass("version text", "no update server is configured: the client never updates itself");
        report.Skip("update build", "updates are off");
        return;
    }
    const std::string url = app::BuildUpdateUrl(settings.server, settings.port, settings.versionUrl);
    const FetchResult answer = fetcher.Get(url);
    if (!answer.ok) {
        report.Fail("version text",
                    url + " answered " + answer.Describe() + ": players never learn of a new build",
                    "publish the version text there, or correct server, port and versionUrl in [global]");
        report.Skip("update build", "the version text cannot be read");
        return;
    }
    const std::string text(answer.body.begin(), answer.body.end());
    const app::Version remote = app::ParseVersion(text);
    const app::Version local = app::ParseVersion(settings.version);
    const std::string versions = std::to_string(remote.major) + "." + std::to_string(remote.minor) +
                                 " against the package's " + std::to_string(local.major) + "." +
                                 std::to_string(local.minor);
    // An equal or older version on the server ends the check here, so the build is not downloaded.
    // With 2.1 announced and 2.0 in the package the check goes on, and the line reads "2.1 against
    // the package's 2.0".
    if (!app::IsNewerVersion(remote, local)) {
        report.Pass("version text", url + ": " + versions + ": nothing to install");
        report.Skip("update build", "the version text names no newer build");
        return;
    }
    report.Pass("version text", url + ": " + versions + ": the client downloads the update build");
    // Without the key the signature could not be judged, so the download is spared. The version
    // text keeps its own pass, as that part works.
    if (updateKey.empty()) {
        report.Skip("update build", "the package has no usable update key (see \"update key\")");
        return;
    }
    const std::string exeUrl = app::BuildUpdateUrl(settings.server, settings.port, settings.exeUrl);
    const FetchResult build = fetcher.Get(exeUrl);
    if (!build.ok) {
        report.Fail("update build",
                    exeUrl + " answered " + build.Describe() + ": players stay on the old build",
                    "upload the new build there, or correct exeUrl in [global]");
        return;
    }
    // CheckUpdateBuild takes a path, so the download has to be stored on disk first. The folder
    // lives until this function returns, which is after the verdict.
    CScratchFolder scratch;
    const std::string path = scratch.File("update-build");
    std::string error;
    if (!WriteFileBytes(path, build.body.data(), build.body.size(), error)) {
        report.Fail("update build", "cannot store the download: " + error, "free space in $TMPDIR");
        return;
    }
    const app::UpdateBuildVerdict verdict = app::CheckUpdateBuild(path, updateKey, settings.version);
    if (verdict.accepted) {
        report.Pass("update build", exeUrl +
                                        ": signed with the package's key, its own package says version " +
                                        Quoted(verdict.buildVersion));
    } else {
        // The advice depends on whether a version was read from the build: with none it points to
        // signing, otherwise to the version in the build's own package.
        report.Fail("update build", exeUrl + " is refused by the client: " + verdict.reason,
                    verdict.buildVersion.empty()
                        ? "sign the build with launcher-tool pack --sign and the key whose update.pub is in "
                          "this package"
                        : "put a version newer than the running one into the new build's own cg.txt, or do "
                          "not announce it in the version text");
    }
}

}  // namespace

// Runs the steps as a chain in which each one feeds the next: pages give the game address, the
// address gives the parameters, and these give the CDN. A step without its input is reported as
// skipped, so the report shows where the chain broke. The self-update stands outside the chain and
// is checked in any case, since it needs only the settings and the key.
void CheckDeployment(const config::Settings& settings, const std::string& updateKey,
                     const DoctorOptions& options, CDoctorFetcher& fetcher, CDoctorReport& report) {
    // File checksums follow the package's suffix list, as the client's do.
    const prepare::SuffixList suffixes(settings.suffix);
    const auto pages = CheckPages(settings, fetcher, report);
    const std::optional<std::string> game = FindGameAddress(settings, options, pages, report);
    std::optional<CdnPlan> cdn;
    if (game) {
        // A port of 0 or more from --port wins, even 0 itself; the default of -1 selects
        // connectPort.
        cdn = CheckGameParams(settings, *game, options.port >= 0 ? options.port : settings.connectPort,
                              fetcher, report);
    } else {
        report.Skip("game parameters", "no game address");
    }
    if (cdn) {
        CheckCdn(settings, suffixes, *cdn, options, fetcher, report);
    } else {
        // Also reached when there was no game address; the report then holds a skip for the game
        // parameters and another for the CDN.
        report.Skip("cdn", "the game parameters name no usable CDN");
    }
    CheckUpdate(settings, updateKey, fetcher, report);
}

}  // namespace tools
