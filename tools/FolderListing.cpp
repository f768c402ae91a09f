/*
 * Turns a directory tree into a flat, sorted list of files, following links only within that tree.
 * ListFolderFiles resolves the root to its canonical path, and CFolderWalk then descends from it,
 * appending to the caller's two vectors. An entry's name follows the path as walked, while the
 * disk path of a linked file is its resolved target. An entry that is left out only adds a line to
 * `skipped`; an error ends the whole walk and empties `files`.
 */
#include "FolderListing.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <utility>

namespace tools {

namespace {

namespace fs = std::filesystem;

using DirectoryId = std::pair<dev_t, ino_t>;

class CFolderWalk {
public:
    // The vectors are held by reference and must outlive the walker. `root` must be canonical,
    // because link targets are compared with it in canonical form.
    CFolderWalk(fs::path root, std::vector<PackageFile>& files, std::vector<std::string>& skipped)
        : m_root(std::move(root)), m_files(files), m_skipped(skipped) {}

    // Walks `directory` (a real path or one through links that stay inside), naming its entries below
    // `prefix`. `ancestors` holds the directories on the way down, which a link must not lead back to.
    bool Walk(const fs::path& directory, const std::string& prefix, std::set<DirectoryId>& ancestors,
              std::string& error) {
        std::error_code code;
        fs::directory_iterator it(directory, code);
        // With an error_code the iterator does not throw: a failed open or step ends the loop with
        // `code` set, and the check after the loop reports it.
        for (; !code && it != fs::directory_iterator(); it.increment(code)) {
            const fs::path& path = it->path();
            const std::string name = prefix + path.filename().string();
            fs::path target = path;
            if (it->is_symlink(code)) {
                target = fs::canonical(path, code);
                if (code) {
                    m_skipped.push_back(name + ": broken link, left out");
                    code.clear();
                    continue;
                }
                if (!IsPathInside(m_root, target)) {
                    error = "the link " + name + " leads outside the folder (to " + target.string() +
                            "); copy what it points to into the folder instead";
                    return false;
                }
            }
            struct stat status {};
            if (stat(target.c_str(), &status) != 0) {
                m_skipped.push_back(name + ": cannot be read, left out");
                continue;
            }
            if (S_ISREG(status.st_mode)) {
                m_files.push_back({target.string(), name});
            } else if (S_ISDIR(status.st_mode)) {
                // Device and inode identify a directory whatever path led to it. A link sub/up
                // that points to the root has the root's pair, which is already in the set, so it
                // is refused before the recursion could run without end.
                const DirectoryId id{status.st_dev, status.st_ino};
                if (ancestors.count(id) != 0) {
                    error = "the link " + name + " leads back to a folder that holds it (a loop)";
                    return false;
                }
                ancestors.insert(id);
                const bool walked = Walk(target, name + "/", ancestors, error);
                // Only the current way down stays in the set, so a directory may be reached twice
                // side by side: with a folder `a` and a link `b` to it, both a/x and b/x are
                // listed.
                ancestors.erase(id);
                if (!walked) {
                    return false;
                }
            } else {
                m_skipped.push_back(name + ": not a regular file, left out");
            }
        }
        if (code) {
            error = "cannot read " + directory.string() + ": " + code.message();
            return false;
        }
        return true;
    }

private:
    fs::path m_root;
    std::vector<PackageFile>& m_files;
    std::vector<std::string>& m_skipped;
};

}  // namespace

// Comparing components keeps /data/package out of /data/pack: the third components differ, though
// one string is a prefix of the other.
bool IsPathInside(const fs::path& outer, const fs::path& inner) {
    auto ai = outer.begin();
    auto bi = inner.begin();
    for (; ai != outer.end(); ++ai, ++bi) {
        if (bi == inner.end() || *ai != *bi) {
            return false;
        }
    }
    return true;
}

bool ListFolderFiles(const std::string& directory, std::vector<PackageFile>& files, std::string& error,
                     std::vector<std::string>& skipped) {
    files.clear();
    skipped.clear();
    std::error_code code;
    const fs::path root = fs::canonical(directory, code);
    struct stat status {};
    if (code || stat(root.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        error = "not a directory: " + directory;
        return false;
    }
    // The root goes in before the walk starts, so that a link back to it counts as a loop too.
    std::set<DirectoryId> ancestors = {{status.st_dev, status.st_ino}};
    if (!CFolderWalk(root, files, skipped).Walk(root, "", ancestors, error)) {
        files.clear();
        return false;
    }
    // A directory iterator gives entries in no specified order; sorting makes the list the same
    // for the same tree.
    std::sort(files.begin(), files.end(),
              [](const PackageFile& a, const PackageFile& b) { return a.name < b.name; });
    return true;
}

}  // namespace tools
