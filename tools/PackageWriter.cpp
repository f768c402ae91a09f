/*
 * Makes the two parts of a packed executable: a ZIP of the listed files, and a copy of the
 * executable with that ZIP after its ELF image. WriteZip has to finish first, because
 * AppendPackage takes the archive from disk. The archive's bytes follow the image directly, with
 * nothing written between them. Files to pack are held in memory whole, one at a time, and so is
 * the finished archive when it is appended.
 */
#include "PackageWriter.h"

#include <minizip/zip.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "config/ElfImage.h"
#include "platform/sys/MappedFile.h"

namespace tools {

namespace fs = std::filesystem;

namespace {

zip_fileinfo FileInfoOf(const std::string& path) {
    zip_fileinfo info{};
    struct stat status {};
    // A file whose status cannot be read gets the current time. The time is converted to local
    // time, as ZIP date fields carry no time zone.
    time_t modified = stat(path.c_str(), &status) == 0 ? status.st_mtime : time(nullptr);
    tm local{};
    localtime_r(&modified, &local);
    info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
    info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
    info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
    info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
    info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
    // tm counts years from 1900, so 124 becomes 2024.
    info.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
    return info;
}

// An empty file is a success with empty `bytes`; WriteZip then opens and closes its entry without
// writing data.
bool ReadWholeFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

bool WriteZip(const std::vector<PackageFile>& files, const std::string& zipPath, std::string& error) {
    zipFile zip = zipOpen64(zipPath.c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr) {
        error = "cannot create " + zipPath;
        return false;
    }
    bool ok = true;
    for (const PackageFile& file : files) {
        std::string bytes;
        if (!ReadWholeFile(file.path, bytes)) {
            error = "cannot read " + file.path;
            ok = false;
            break;
        }
        const zip_fileinfo info = FileInfoOf(file.path);
        const bool large = bytes.size() >= 0xFFFFFFFFull;
        if (zipOpenNewFileInZip64(zip, file.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_DEFAULT_COMPRESSION, large ? 1 : 0) != ZIP_OK ||
            (!bytes.empty() &&
             zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())) != ZIP_OK) ||
            zipCloseFileInZip(zip) != ZIP_OK) {
            error = "cannot add " + file.name + " to the archive";
            ok = false;
            break;
        }
    }
    // The archive is closed after a failure too, which releases the handle. Testing `ok` keeps the
    // first error text from being replaced by this one.
    if (zipClose(zip, nullptr) != ZIP_OK && ok) {
        error = "cannot finish " + zipPath;
        ok = false;
    }
    return ok;
}

bool AppendPackage(const std::string& executablePath, const std::string& zipPath,
                   const std::string& outputPath, std::string& error) {
    platform::sys::CMappedFile executable;
    if (executable.Open(executablePath) != platform::sys::CMappedFile::Result::kOk) {
        error = "cannot read " + executablePath + ": " + std::strerror(errno);
        return false;
    }
    // In a file of 1300 bytes whose image ends at 1000, the last 300 are an earlier package and
    // are not copied, so packing again does not pile up archives.
    const auto imageEnd = config::ComputeElfImageEnd(executable.Data(), executable.Size());
    if (!imageEnd) {
        error = executablePath + " is not an ELF executable";
        return false;
    }
    std::string archive;
    if (!ReadWholeFile(zipPath, archive)) {
        error = "cannot read " + zipPath;
        return false;
    }
    struct stat status {};
    stat(executablePath.c_str(), &status);

    // Opening with trunc empties the file at once, so `outputPath` must not name the executable
    // that is still to be copied from.
    std::ofstream out(outputPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(executable.Data()), static_cast<std::streamsize>(*imageEnd));
    out.write(archive.data(), static_cast<std::streamsize>(archive.size()));
    out.close();
    // Stream errors persist, so this one test after close covers a failed open, either write and
    // the final flush.
    if (!out) {
        error = "cannot write " + outputPath;
        std::remove(outputPath.c_str());
        return false;
    }
    // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits. It
    // comes after the writing because the executable's mode may lack write permission.
    chmod(outputPath.c_str(), status.st_mode & 07777);
    return true;
}

}  // namespace tools
