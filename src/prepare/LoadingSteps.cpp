#include "prepare/LoadingSteps.h"

#include <cerrno>
#include <cstdio>

#include "base/Log.h"
#include "base/stream/FileStream.h"
#include "prepare/FileChecksum.h"
#include "prepare/GameParams.h"
#include "prepare/ResourceDictionary.h"

namespace prepare {

namespace {

// The tip with its first "%d" replaced by `number` and "%%" by "%".
std::string FormatStep(const std::string& tip, int number) {
    std::string out;
    bool numbered = false;
    for (size_t i = 0; i < tip.size(); ++i) {
        if (tip[i] == '%' && i + 1 < tip.size() && tip[i + 1] == '%') {
            out += '%';
            ++i;
        } else if (tip[i] == '%' && i + 1 < tip.size() && tip[i + 1] == 'd' && !numbered) {
            out += std::to_string(number);
            numbered = true;
            ++i;
        } else {
            out += tip[i];
        }
    }
    return out;
}

// Writes beside the file and renames the result over it, so a write that fails part-way (a full disk)
// leaves the earlier copy whole.
bool WriteWhole(const std::string& path, const uint8_t* data, size_t length) {
    const std::string part = path + ".part";
    bool written = false;
    {
        kolib::stream::CFileStream file(part, kolib::stream::kFileModeCreate);
        size_t done = 0;
        while (file.IsOpen() && done < length) {
            const int64_t wrote = file.Write(data + done, static_cast<int64_t>(length - done));
            if (wrote <= 0) {
                break;
            }
            done += static_cast<size_t>(wrote);
        }
        written = file.IsOpen() && done == length;
    }
    if (!written || std::rename(part.c_str(), path.c_str()) != 0) {
        const int error = errno;
        std::remove(part.c_str());
        errno = error;
        return false;
    }
    return true;
}

}  // namespace

std::string LoadingStatusText(const std::array<std::string, 5>& tips, int kind, bool ok, int step,
                              const std::string& extra) {
    if (kind == 0) {
        return tips[0];
    }
    return ok ? FormatStep(tips[1], step) : tips[2] + extra;
}

CLoadingSteps::CLoadingSteps(const config::Settings& settings, IPrepareHost& host, ILoadingView& view,
                             std::string dataDirectory, const SuffixList& suffixes)
    : m_settings(settings),
      m_host(host),
      m_view(view),
      m_dataDirectory(std::move(dataDirectory)),
      m_suffixes(suffixes) {}

void CLoadingSteps::Begin(const std::string& gameUrl) {
    m_view.SetStatusText(LoadingStatusText(m_settings.tipmsg, 0, true, 0, ""));
    m_host.SubmitRequest(kRequestGameParams, BuildParamUrl(gameUrl, m_settings.connectPort));
}

void CLoadingSteps::ShowStep(bool ok, int step, const std::string& url) {
    m_view.SetStatusText(LoadingStatusText(m_settings.tipmsg, 2, ok, step, url));
    m_view.StepProgress();
}

void CLoadingSteps::OnAnswer(int type, bool ok, const uint8_t* data, size_t length, const std::string& url) {
    const bool good = ok && data != nullptr && length > 0;
    switch (type) {
        case kRequestGameParams:
            if (good) {
                ApplyGameParams(*this, data, length, m_settings.hashkey);
            }
            ShowStep(good, 1, url);
            break;
        case kRequestChecksumFile: {
            // A body that is no checksum file (a server's error page sent with status 200) fails the step
            // as a failed transfer does: the player sees which address let the preparation down.
            const auto checksums =
                good && IsChecksumFileText(data, length) ? ParseChecksumFile(data, length) : std::nullopt;
            if (good && !checksums) {
                kolib::Log(kolib::kLogWarning, "loading: the checksum file %s cannot be read", url.c_str());
            }
            ShowStep(checksums.has_value(), 2, url);
            if (checksums) {
                CheckLocalFiles(checksums->frame, checksums->dictionary);
            }
            break;
        }
        case kRequestDictionaryArchive: {
            // A download that arrived but could not be kept names the local file, not the address that
            // served it well.
            const DictionaryInstall installed =
                good ? InstallDictionary(*this, data, length, m_dataDirectory, m_settings.hashdicttxt)
                     : DictionaryInstall::kUnusable;
            if (installed == DictionaryInstall::kNotWritten) {
                ShowStep(false, 3, DictionaryFilePath(m_dataDirectory, m_settings.hashdicttxt));
            } else {
                ShowStep(good, 3, url);
            }
            break;
        }
        case kRequestGameFrame: {
            const FrameStore stored = good ? StoreGameFrame(data, length, url) : FrameStore::kWrongContent;
            if (stored == FrameStore::kStored) {
                m_frameReady = true;
            }
            ShowStep(stored == FrameStore::kStored, 4,
                     stored == FrameStore::kNotWritten ? m_dataDirectory + m_settings.swf : url);
            break;
        }
        default:
            return;
    }
    m_view.Refresh();
}

CLoadingSteps::FrameStore CLoadingSteps::StoreGameFrame(const uint8_t* data, size_t length,
                                                        const std::string& url) {
    // The download must be the version the checksum file names, as a local copy must: a cut or stale
    // file from the CDN would open as a broken movie. A mismatch leaves the local copy as it was.
    const int32_t checksum = BufferChecksum(m_settings.swf, data, length, m_suffixes);
    if (!m_expectedFrameChecksum || checksum != *m_expectedFrameChecksum) {
        kolib::Log(kolib::kLogWarning, "loading: the game frame from %s has checksum %d, not the listed %d",
                   url.c_str(), checksum, m_expectedFrameChecksum.value_or(0));
        return FrameStore::kWrongContent;
    }
    const std::string path = m_dataDirectory + m_settings.swf;
    if (!WriteWhole(path, data, length)) {
        kolib::LogError(errno, "loading: cannot write %s:", path.c_str());
        return FrameStore::kNotWritten;
    }
    return FrameStore::kStored;
}

void CLoadingSteps::CheckLocalFiles(int32_t frameChecksum, int32_t dictionaryChecksum) {
    m_expectedFrameChecksum = frameChecksum;
    const auto dictionary = TryFileChecksum(m_dataDirectory + m_settings.hashdicttxt, false, m_suffixes);
    if (dictionary && *dictionary == dictionaryChecksum) {
        m_dictionaryReady = true;
        ShowStep(true, 3, "");
    } else {
        m_host.SubmitRequest(kRequestDictionaryArchive, m_cdnAddress + m_settings.hashdictzip);
    }
    const auto frame = TryFileChecksum(m_dataDirectory + m_settings.swf, false, m_suffixes);
    if (frame && *frame == frameChecksum) {
        m_frameReady = true;
        ShowStep(true, 4, "");
    } else {
        m_host.SubmitRequest(kRequestGameFrame, m_cdnAddress + m_settings.swf);
    }
    m_view.Refresh();
}

}  // namespace prepare
