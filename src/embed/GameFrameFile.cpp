/*
 * Loads an enciphered file whole into memory, deciphers it into a second buffer and lends that
 * buffer to the caller's sink; a step that fails ends the call with false before the sink is
 * reached.
 */
#include "embed/GameFrameFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "base/Log.h"
#include "base/MessageBox.h"
#include "base/stream/FileStream.h"
#include "embed/GameFrameCipher.h"

namespace embed {

bool ReadGameFrame(const std::string& path, const char* key, const GameFrameSink& sink) {
    std::vector<uint8_t> enciphered;
    {
        kolib::stream::CFileStream file(path, kolib::stream::kFileRead);
        if (!file.IsOpen()) {
            kolib::LogError(errno, "game frame: cannot open %s", path.c_str());
            return false;
        }
        // Only a regular file has a size to read; a directory would report a meaningless one.
        struct stat status {};
        if (fstat(file.GetHandle(), &status) != 0 || !S_ISREG(status.st_mode)) {
            kolib::Log(kolib::kLogWarning, "game frame: %s is not a file", path.c_str());
            return false;
        }
        const int64_t size = file.Seek(0, kolib::stream::kSeekEnd);
        // The second seek puts the position back to the start; without it the loop below would
        // read from the end.
        if (size <= 0 || file.Seek(0, kolib::stream::kSeekBegin) != 0) {
            kolib::Log(kolib::kLogWarning, "game frame: %s is empty", path.c_str());
            return false;
        }
        enciphered.resize(static_cast<size_t>(size));
        int64_t done = 0;
        // One read may bring fewer bytes than asked for, so reading goes on until the measured
        // size is reached.
        while (done < size) {
            const int64_t got = file.Read(enciphered.data() + done, size - done);
            if (got <= 0) {
                break;
            }
            done += got;
        }
        if (done != size) {
            kolib::LogError(errno, "game frame: short read of %s", path.c_str());
            return false;
        }
    }
    std::vector<uint8_t> movie(enciphered.size());
    const int64_t length =
        DecryptGameFrame(enciphered.data(), static_cast<int64_t>(enciphered.size()), key, movie.data());
    // Clearing alone keeps the capacity; shrinking asks for it back, so that both copies need not
    // stay in memory while the sink runs.
    enciphered.clear();
    enciphered.shrink_to_fit();
    // A wrong key of a valid length still gives a positive length here, so noticing it is left to
    // the sink.
    if (length <= 0) {
        kolib::ShowMessage("load game main engineer error", "");
        return false;
    }
    // An empty sink answers false instead of throwing.
    return sink && sink(movie.data(), static_cast<size_t>(length));
}

}  // namespace embed
