/*
 * Builds the folder that a content server hands to game clients, from a folder of resources and a
 * movie. The options, the resource names and the movie are checked before anything is written.
 * Then each resource is copied and its checksum added to a dictionary in memory; the dictionary,
 * its archive and the enciphered movie follow, and last the file with the checksums of movie and
 * dictionary. That order matters, because the checksums are read from the published copies and the
 * last file tells clients to fetch the others again.
 */
#include "CdnCommand.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

#include "CommandLine.h"
#include "FileBytes.h"
#include "FolderListing.h"
#include "PackageWriter.h"
#include "base/file/BeneathDirectory.h"
#include "base/file/FileHelpers.h"
#include "config/Settings.h"
#include "embed/GameFrameCipher.h"
#include "prepare/FileChecksum.h"
#include "prepare/ResourceDictionary.h"
#include "prepare/SuffixList.h"

namespace tools {

// Goes to stdout for --help and to stderr after a usage error, in both cases without a newline
// added, so the text has to end with its own.
const char* const kCdnHelp =
    "usage: launcher-tool cdn --resources DIR --frame MOVIE --out DIR [--key KEY] [--suffix LIST]\n"
    "                         [--hashkey NAME] [--hashdicttxt NAME] [--hashdictzip NAME] [--swf NAME]\n"
    "\n"
    "Builds what the content-delivery server serves to the client, in --out:\n"
    "  - every file under --resources, copied under its relative name (\"/\" separators);\n"
    "  - the resource dictionary (--hashdicttxt, default hashdict.txt): each resource name with its\n"
    "    checksum, computed by the client's own rule for the --suffix list;\n"
    "  - the dictionary archive (--hashdictzip, default hashdict.zip) holding the dictionary;\n"
    "  - the game frame (--swf, default GameFrame.dat): MOVIE enciphered under --key;\n"
    "  - the checksum file (--hashkey, default hashkey.txt): the checksums of the game frame and of the\n"
    "    dictionary, which tell clients to fetch them again.\n"
    "The options take the values of the settings of the same names (aesKey for --key) and default to the\n"
    "settings' defaults; they must match the client's package.\n"
    "Refused (exit 1), because the client could never use them: an empty --resources folder, resource\n"
    "names longer than 127 bytes or holding a backslash, names taken by the published files, and links\n"
    "that lead outside --resources or back into a folder that holds them. A resource without an\n"
    "extension is published with a warning: its checksum is 0, so clients never fetch a new version.\n"
    "Files are written below --out without following links there. Upload the contents of --out to the\n"
    "address given as cdnUrl.\n";

namespace {

namespace fs = std::filesystem;

// The command line after defaults are filled in. Once ParseOptions has succeeded without --help,
// the three paths are not empty, the key has the required length, and the four published names are
// plain and differ from each other.
struct Options {
    std::string resources, frame, out, key, suffix, hashkey, hashdicttxt, hashdictzip, swf;
};

// The fallback is used only when the option is absent. A given value is passed on unchecked;
// ParseOptions tests it afterwards.
std::string OptionOr(const CCommandLine& line, const char* name, const std::string& fallback) {
    return line.Has(name) ? line.Value(name) : fallback;
}

// The four published names are joined to the output and scratch folders, so a slash, "." or ".."
// would name something other than a file directly in them. Resource names do not go through this
// check, as they may hold slashes.
bool IsPlainName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

// True when `inner` is `outer` or lies below it.
bool Contains(const fs::path& outer, const fs::path& inner) {
    std::error_code code;
    // weakly_canonical resolves links and dots in the part of a path that exists and keeps the
    // rest, so the comparison also works for an output folder that has not been created yet.
    return IsPathInside(fs::weakly_canonical(outer, code), fs::weakly_canonical(inner, code));
}

// Prints a progress line at most once a second when the work takes long enough to need one.
class CProgress {
public:
    CProgress(size_t files, uintmax_t bytes) : m_files(files), m_bytes(bytes) {}
    void Update(size_t files, uintmax_t bytes) {
        const auto now = std::chrono::steady_clock::now();
        // The clock starts when the object is constructed, so a run that finishes within a second
        // prints no progress at all.
        if (now - m_last < std::chrono::seconds(1)) {
            return;
        }
        m_last = now;
        // Shifting right by 20 gives whole units of 1048576 bytes, rounded down: 5000000 bytes
        // print as 4.
        std::fprintf(stderr, "cdn: %zu/%zu files, %ju/%ju MB\n", files, m_files, bytes >> 20, m_bytes >> 20);
    }

private:
    size_t m_files;
    uintmax_t m_bytes;
    std::chrono::steady_clock::time_point m_last = std::chrono::steady_clock::now();
};

// Returns false with the error text set when the command line cannot be used. With --help it
// returns true and leaves the options unfilled, so the caller has to look at help before using
// them.
bool ParseOptions(const std::vector<std::string>& arguments, Options& options, bool& help,
                  std::string& error) {
    CCommandLine line;
    if (!line.Parse(arguments,
                    {"--resources", "--frame", "--out", "--key", "--suffix", "--hashkey", "--hashdicttxt",
                     "--hashdictzip", "--swf"},
                    {"--help"}, error)) {
        return false;
    }
    help = line.Has("--help");
    // This comes before the checks for required options, so that --help works on its own.
    if (help) {
        return true;
    }
    // A default-constructed Settings supplies the fallbacks, so tool and settings cannot drift
    // apart when a default changes.
    const config::Settings defaults;
    options.resources = line.Value("--resources");
    options.frame = line.Value("--frame");
    options.out = line.Value("--out");
    options.key = OptionOr(line, "--key", config::kDefaultAesKey);
    options.suffix = OptionOr(line, "--suffix", defaults.suffix);
    options.hashkey = OptionOr(line, "--hashkey", defaults.hashkey);
    options.hashdicttxt = OptionOr(line, "--hashdicttxt", defaults.hashdicttxt);
    options.hashdictzip = OptionOr(line, "--hashdictzip", defaults.hashdictzip);
    options.swf = OptionOr(line, "--swf", defaults.swf);
    if (options.resources.empty() || options.frame.empty() || options.out.empty() ||
        !line.Positional().empty()) {
        error = "--resources, --frame and --out are needed";
        return false;
    }
    // The length is counted in bytes, so a key with characters outside ASCII is longer than it
    // looks.
    if (options.key.size() != config::kAesKeyLength) {
        error = "the key is " + std::to_string(options.key.size()) + " bytes long; the client accepts only " +
                std::to_string(config::kAesKeyLength);
        return false;
    }
    const std::set<std::string> names = {options.hashkey, options.hashdicttxt, options.hashdictzip,
                                         options.swf};
    for (const std::string& name : names) {
        if (!IsPlainName(name)) {
            error = "\"" + name + "\" is not a plain file name";
            return false;
        }
    }
    // The set merges equal names, so fewer than four entries means that two published files would
    // overwrite each other.
    if (names.size() != 4) {
        error = "--hashkey, --hashdicttxt, --hashdictzip and --swf must name four different files";
        return false;
    }
    return true;
}

// Refuses what the client could not use: names the dictionary cannot hold and names that the published
// files would overwrite.
bool CheckResourceNames(const std::vector<PackageFile>& files, const Options& options, std::string& error) {
    // The comparison is with the whole relative name, so only a file at the top of the resource
    // folder can clash: hashkey.txt is refused, sub/hashkey.txt is not.
    const std::set<std::string> reserved = {options.hashkey, options.hashdicttxt, options.hashdictzip,
                                            options.swf};
    std::string problems;
    size_t count = 0;
    for (const PackageFile& file : files) {
        std::string problem;
        if (file.name.size() > prepare::kMaxDictionaryNameLength) {
            problem = "name longer than " + std::to_string(prepare::kMaxDictionaryNameLength) + " bytes: ";
        } else if (file.name.find('\\') != std::string::npos) {
            // The client's file service refuses such names, so the resource could never be served.
            problem = "name with a backslash: ";
        } else if (reserved.count(file.name) != 0) {
            problem = "name taken by a published file: ";
        }
        if (!problem.empty()) {
            // The count goes on past ten while the list stops there: 14 bad names give the number
            // 14, ten lines and the closing dots.
            if (++count <= 10) {
                problems += "\n  " + problem + file.name;
            }
        }
    }
    if (count == 0) {
        return true;
    }
    error = std::to_string(count) + " resource name(s) cannot be published:" + problems;
    if (count > 10) {
        error += "\n  ...";
    }
    return false;
}

std::string Join(const std::string& directory, const std::string& name) {
    return directory + "/" + name;
}

// The last dot counts only when it stands after the last slash: a.b/readme has no extension,
// a/readme.txt has one. A leading dot counts too, so a/.x passes.
bool HasExtension(const std::string& name) {
    const size_t slash = name.find_last_of('/');
    const size_t dot = name.find_last_of('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

// Used for the game frame and the dictionary only. It does not stop the run, since the files can
// be served anyway; it tells the operator how clients will notice a change.
void WarnUnlisted(const std::string& name, const std::string& suffix) {
    // This may be npos. It is used only in the second branch, where HasExtension has already shown
    // that there is a dot.
    const size_t dot = name.find_last_of('.');
    if (!HasExtension(name)) {
        std::fprintf(stderr,
                     "cdn: warning: %s has no extension; its checksum is 0, so clients never see it change\n",
                     name.c_str());
    } else if (suffix.find(name.substr(dot + 1)) == std::string::npos) {
        std::fprintf(stderr, "cdn: warning: %s is not in the suffix list; clients compare it by size only\n",
                     name.c_str());
    }
}

// A private directory for intermediate files, removed with its contents on destruction.
class CScratchDirectory {
public:
    CScratchDirectory() {
        std::string pattern = (fs::temp_directory_path() / "launcher-tool-cdn-XXXXXX").string();
        // mkdtemp writes the chosen name over the six X characters, so it needs a writable buffer,
        // and creates the folder for this user only. On failure m_path stays empty; Valid then
        // returns false and the destructor removes nothing.
        if (mkdtemp(pattern.data()) != nullptr) {
            m_path = pattern;
        }
    }
    ~CScratchDirectory() {
        if (!m_path.empty()) {
            std::error_code code;
            // The overload with an error code is used so that a failed removal does not throw out
            // of the destructor.
            fs::remove_all(m_path, code);
        }
    }
    // A copy would hold the same path, and the first of the two to be destroyed would delete the
    // folder under the other.
    CScratchDirectory(const CScratchDirectory&) = delete;
    CScratchDirectory& operator=(const CScratchDirectory&) = delete;

    bool Valid() const { return !m_path.empty(); }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Writes a published file below --out; a link planted there is replaced, never written through.
bool Publish(const kolib::file::CBeneathDirectory& out, const std::string& name, const uint8_t* bytes,
             size_t size, std::string& error) {
    if (out.ReplaceFile(name, bytes, size)) {
        return true;
    }
    error = "cannot write " + name + " below the output folder: " + std::strerror(errno);
    return false;
}

}  // namespace

// Returns kExitUsage for a bad command line, kExitFailure for every later failure and kExitOk
// otherwise. A failure midway leaves the files published so far in the output folder; the checksum
// file is written last, so it is not touched by such a run.
int RunCdnCommand(const std::vector<std::string>& arguments) {
    Options options;
    bool help = false;
    std::string error;
    if (!ParseOptions(arguments, options, help, error)) {
        std::fprintf(stderr, "launcher-tool cdn: %s\n%s", error.c_str(), kCdnHelp);
        return kExitUsage;
    }
    if (help) {
        std::fputs(kCdnHelp, stdout);
        return kExitOk;
    }
    // Prints the message and yields the exit code, so each failing step can leave with a single
    // return.
    auto fail = [](const std::string& message) {
        std::fprintf(stderr, "launcher-tool cdn: %s\n", message.c_str());
        return kExitFailure;
    };
    // Otherwise the next run would list the published files as resources and copy them into the
    // output again.
    if (Contains(options.resources, options.out)) {
        return fail("--out must not lie inside --resources");
    }
    std::vector<PackageFile> files;
    std::vector<std::string> skipped;
    if (!ListFolderFiles(options.resources, files, error, skipped)) {
        return fail(error);
    }
    for (const std::string& line : skipped) {
        std::fprintf(stderr, "cdn: warning: %s\n", line.c_str());
    }
    if (files.empty()) {
        // An empty dictionary entry is what the client reports as a missing dictionary.
        return fail("no resources under " + options.resources +
                    "; the client cannot use an empty dictionary");
    }
    if (!CheckResourceNames(files, options, error)) {
        return fail(error);
    }
    size_t withoutExtension = 0;
    for (const PackageFile& file : files) {
        // The counter grows only for names without an extension, because && skips the increment
        // for the others. The first ten are named here, and the line after the loop gives the
        // total when there are more.
        if (!HasExtension(file.name) && ++withoutExtension <= 10) {
            std::fprintf(stderr,
                         "cdn: warning: %s has no extension; its checksum is 0, so clients never fetch a "
                         "new version\n",
                         file.name.c_str());
        }
    }
    if (withoutExtension > 10) {
        std::fprintf(stderr, "cdn: warning: %zu resources in all have no extension\n", withoutExtension);
    }
    std::vector<uint8_t> movie;
    // Reading the movie before the output folder is created means that a missing or empty movie
    // leaves no trace there.
    if (!ReadFileBytes(options.frame, movie, error)) {
        return fail(error);
    }
    if (movie.empty()) {
        return fail("the movie " + options.frame + " is empty; the client does not load an empty game frame");
    }
    if (options.key == config::kDefaultAesKey) {
        std::fprintf(stderr, "cdn: note: using the built-in default key; give every client its own aesKey\n");
    }
    if (!kolib::file::CreateDirectoryTree(options.out)) {
        return fail("cannot create " + options.out);
    }
    // Opened only now because the folder may have been created just above. Publishing goes through
    // this object, while reading back uses ordinary paths joined from the output folder.
    const kolib::file::CBeneathDirectory out(options.out);
    // Lives until the function returns, so the intermediate files are removed on the failing paths
    // as well.
    CScratchDirectory scratch;
    if (!out.IsOpen() || !scratch.Valid()) {
        return fail("cannot open " + options.out + " or a temporary folder");
    }
    // The checksums are the client's own: its suffix list, its rule, its dictionary format.
    const prepare::SuffixList suffixes(options.suffix);

    // The total serves the progress line alone, so a size that cannot be read does not stop the
    // run.
    uintmax_t totalBytes = 0;
    for (const PackageFile& file : files) {
        std::error_code code;
        totalBytes += fs::file_size(file.path, code);
    }
    CProgress progress(files.size(), totalBytes);
    std::vector<uint8_t> dictionary;
    uintmax_t copiedBytes = 0;
    // Each turn either adds exactly one record or ends the command, so the dictionary has as many
    // records as there are files, in the order of the listing.
    for (size_t i = 0; i < files.size(); ++i) {
        const PackageFile& file = files[i];
        const std::string target = Join(options.out, file.name);
        std::vector<uint8_t> bytes;
        if (!ReadFileBytes(file.path, bytes, error) ||
            !Publish(out, file.name, bytes.data(), bytes.size(), error)) {
            return fail(error);
        }
        // The checksum is taken from the published copy rather than the source, so the dictionary
        // describes the bytes that will be served, even if the source changes meanwhile.
        const std::optional<int32_t> checksum = prepare::TryFileChecksum(target, false, suffixes);
        // Tests whether there is a value, not whether it is zero: 0 is the valid checksum of a
        // resource without an extension.
        if (!checksum) {
            return fail("cannot read " + target);
        }
        prepare::AppendDictionaryRecord(dictionary, file.name, *checksum);
        copiedBytes += bytes.size();
        progress.Update(i + 1, copiedBytes);
    }

    const std::string dictionaryPath = Join(options.out, options.hashdicttxt);
    const std::string framePath = Join(options.out, options.swf);
    // The archive is made in a private folder and then published like every other file.
    const std::string scratchDictionary = scratch / options.hashdicttxt;
    const std::string scratchArchive = scratch / options.hashdictzip;
    std::vector<uint8_t> archive;
    // The steps run in order and stop at the first failure, which leaves its reason in error. The
    // dictionary is written twice with the same bytes: once for clients and once in the scratch
    // folder, where WriteZip reads it from a path and stores it under its published name. The
    // finished archive is then read back into memory, because Publish takes bytes.
    if (!Publish(out, options.hashdicttxt, dictionary.data(), dictionary.size(), error) ||
        !WriteFileBytes(scratchDictionary, dictionary.data(), dictionary.size(), error) ||
        !WriteZip({{scratchDictionary, options.hashdicttxt}}, scratchArchive, error) ||
        !ReadFileBytes(scratchArchive, archive, error) ||
        !Publish(out, options.hashdictzip, archive.data(), archive.size(), error)) {
        return fail(error);
    }
    // The enciphered frame has exactly the length of the movie, so the buffer needs no room for
    // padding, and any other returned count is treated as failure.
    std::vector<uint8_t> frame(movie.size());
    if (embed::EncryptGameFrame(movie.data(), static_cast<int64_t>(movie.size()), options.key.c_str(),
                                frame.data()) != static_cast<int64_t>(movie.size())) {
        return fail("the cipher failed");
    }
    if (!Publish(out, options.swf, frame.data(), frame.size(), error)) {
        return fail(error);
    }
    // Both are computed from the published files: the first covers the enciphered frame, not the
    // movie as given, and the second the plain dictionary, not its archive.
    const std::optional<int32_t> frameChecksum = prepare::TryFileChecksum(framePath, false, suffixes);
    const std::optional<int32_t> dictionaryChecksum =
        prepare::TryFileChecksum(dictionaryPath, false, suffixes);
    if (!frameChecksum || !dictionaryChecksum) {
        return fail("cannot read back the published files");
    }
    WarnUnlisted(options.swf, options.suffix);
    WarnUnlisted(options.hashdicttxt, options.suffix);
    // Written unsigned: the client reads both as 64-bit numbers and keeps the low 32 bits.
    const std::string checksumText = std::to_string(static_cast<uint32_t>(*frameChecksum)) + " " +
                                     std::to_string(static_cast<uint32_t>(*dictionaryChecksum));
    // The text is the frame's checksum, one space and the dictionary's, in that order. A negative
    // value appears as its unsigned twin, so -1 is written as 4294967295. This file has to stay
    // the last one published: clients that see new checksums fetch the other files, which must be
    // in place by then.
    if (!Publish(out, options.hashkey, reinterpret_cast<const uint8_t*>(checksumText.data()),
                 checksumText.size(), error)) {
        return fail(error);
    }
    // The summary goes to stdout, while warnings and progress go to stderr, so the two can be
    // separated.
    std::printf("cdn: %zu resources (%ju bytes) copied to %s\n", files.size(), copiedBytes,
                options.out.c_str());
    std::printf("cdn: %s: %zu records (%zu bytes), packed into %s\n", options.hashdicttxt.c_str(),
                files.size(), dictionary.size(), options.hashdictzip.c_str());
    std::printf("cdn: %s: game frame, %zu bytes\n", options.swf.c_str(), frame.size());
    std::printf("cdn: %s: %s\n", options.hashkey.c_str(), checksumText.c_str());
    return kExitOk;
}

}  // namespace tools
