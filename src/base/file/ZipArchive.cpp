#include "base/file/ZipArchive.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cstring>

namespace kolib::file {

namespace {

using Source = CZipArchive::MemorySource;

voidpf OpenMemory(voidpf, const void* source, int) {
    return const_cast<void*>(source);
}

uLong ReadMemory(voidpf, voidpf stream, void* buffer, uLong count) {
    auto* source = static_cast<Source*>(stream);
    const uint64_t available = source->position < source->size ? source->size - source->position : 0;
    const uint64_t take = std::min<uint64_t>(available, count);
    std::memcpy(buffer, source->data + source->position, take);
    source->position += take;
    return static_cast<uLong>(take);
}

uLong WriteMemory(voidpf, voidpf, const void*, uLong) {
    return 0;
}

ZPOS64_T TellMemory(voidpf, voidpf stream) {
    return static_cast<Source*>(stream)->position;
}

long SeekMemory(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* source = static_cast<Source*>(stream);
    uint64_t base = 0;
    switch (origin) {
        case ZLIB_FILEFUNC_SEEK_SET:
            base = 0;
            break;
        case ZLIB_FILEFUNC_SEEK_CUR:
            base = source->position;
            break;
        case ZLIB_FILEFUNC_SEEK_END:
            base = source->size;
            break;
        default:
            return -1;
    }
    if (offset > source->size || base > source->size - offset) {
        return -1;
    }
    source->position = base + offset;
    return 0;
}

int CloseMemory(voidpf, voidpf) {
    return 0;
}

int ErrorMemory(voidpf, voidpf) {
    return 0;
}

// True when the entry's announced sizes are possible for an archive of `archiveSize` bytes.
bool EntryFitsArchive(const unz_file_info64& info, uint64_t archiveSize) {
    constexpr uint64_t kMaxInflateRatio = 1032;  // deflate's best ratio
    constexpr uint64_t kStoredMethod = 0;
    const uint64_t stored = info.compressed_size;
    // minizip does not expose the entry's offset here; the archive length bounds it from above.
    if (stored > archiveSize) {
        return false;
    }
    if (info.compression_method == kStoredMethod) {
        return info.uncompressed_size == stored;
    }
    return info.uncompressed_size <= (stored + 1) * kMaxInflateRatio;
}

unzFile AsUnz(void* handle) {
    return static_cast<unzFile>(handle);
}

}  // namespace

CZipArchive::~CZipArchive() {
    Close();
}

bool CZipArchive::Open(const uint8_t* data, uint64_t size) {
    Close();
    m_source = MemorySource{data, size, 0};
    zlib_filefunc64_def functions{};
    functions.zopen64_file = &OpenMemory;
    functions.zread_file = &ReadMemory;
    functions.zwrite_file = &WriteMemory;
    functions.ztell64_file = &TellMemory;
    functions.zseek64_file = &SeekMemory;
    functions.zclose_file = &CloseMemory;
    functions.zerror_file = &ErrorMemory;
    functions.opaque = nullptr;
    m_handle = unzOpen2_64(&m_source, &functions);
    return m_handle != nullptr;
}

void CZipArchive::Close() {
    if (m_handle != nullptr) {
        unzClose(AsUnz(m_handle));
        m_handle = nullptr;
    }
}

bool CZipArchive::Locate(const std::string& name, NameCase nameCase) const {
    if (m_handle == nullptr || name.empty()) {
        return false;
    }
    // minizip: 1 compares with regard to case, 2 without.
    const int caseMode = nameCase == NameCase::kSensitive ? 1 : 2;
    return unzLocateFile(AsUnz(m_handle), name.c_str(), caseMode) == UNZ_OK;
}

bool CZipArchive::Contains(const std::string& name, NameCase nameCase) const {
    return Locate(name, nameCase);
}

CZipArchive::ReadResult CZipArchive::ReadEntry(const std::string& name, NameCase nameCase,
                                               std::vector<uint8_t>& out) const {
    out.clear();
    if (!Locate(name, nameCase)) {
        return ReadResult::kNotFound;
    }
    unzFile file = AsUnz(m_handle);
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(file, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
        return ReadResult::kCorrupt;
    }
    // The sizes come from the central directory; with the data-descriptor flag the local header does not
    // repeat them, so nothing checks them against the bytes. An entry cannot hold more stored bytes than
    // follow its local header, nor inflate beyond deflate's best ratio of those: only then is the output
    // buffer allocated, so a small hostile archive cannot demand gigabytes.
    if (!EntryFitsArchive(info, m_source.size)) {
        return ReadResult::kCorrupt;
    }
    if (unzOpenCurrentFile(file) != UNZ_OK) {
        return ReadResult::kCorrupt;
    }
    out.resize(info.uncompressed_size);
    uint64_t done = 0;
    bool ok = true;
    while (done < out.size()) {
        const unsigned chunk = static_cast<unsigned>(std::min<uint64_t>(out.size() - done, 1u << 30));
        const int got = unzReadCurrentFile(file, out.data() + done, chunk);
        if (got <= 0) {
            ok = false;
            break;
        }
        done += static_cast<uint64_t>(got);
    }
    if (ok) {
        // Reading past the announced size must give nothing more.
        uint8_t probe;
        ok = unzReadCurrentFile(file, &probe, 1) == 0;
    }
    // Closing checks the CRC-32 when the whole entry was read.
    const int closed = unzCloseCurrentFile(file);
    if (!ok || closed != UNZ_OK) {
        out.clear();
        return ReadResult::kCorrupt;
    }
    return ReadResult::kOk;
}

std::vector<std::string> CZipArchive::EntryNames() const {
    std::vector<std::string> names;
    if (m_handle == nullptr) {
        return names;
    }
    unzFile file = AsUnz(m_handle);
    for (int status = unzGoToFirstFile(file); status == UNZ_OK; status = unzGoToNextFile(file)) {
        char name[4096];
        if (unzGetCurrentFileInfo64(file, nullptr, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK) {
            names.emplace_back(name);
        }
    }
    return names;
}

}  // namespace kolib::file
