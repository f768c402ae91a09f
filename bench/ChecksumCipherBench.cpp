// FileChecksum and DecryptGameFrame on a 64 MB file, against plain uses of libraries: the whole file read
// at once into a buffer that is already mapped, then one zlib crc32 pass (ours runs libdeflate's CRC-32
// over 1 KB chunks, so the ratio is libdeflate in chunks against zlib in one pass, not like against like
// in the library); and one EVP AES-128-ECB pass over memory, without the mask. Each pair's results are
// compared: a fast wrong answer ends the bench with an error.
#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "BenchSupport.h"
#include "embed/FrameMask.h"
#include "embed/GameFrameCipher.h"
#include "prepare/FileChecksum.h"
#include "prepare/SuffixList.h"

namespace {

constexpr size_t kBytes = 64u << 20;
constexpr const char* kKey = "0123456789abcdef";

double MegabytesPerSecond(double seconds) {
    return static_cast<double>(kBytes) / (1 << 20) / seconds;
}

}  // namespace

int main() {
    bench::CScratchDir scratch;
    const std::string path = scratch.Path() + "/frame.dat";
    std::vector<uint8_t> data(kBytes);
    for (size_t i = 0; i < kBytes; ++i) {
        data[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
    }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), kBytes);
    const prepare::SuffixList suffixes("cbp,swf,zip,txt,dat");

    int32_t oursChecksum = 0;
    int32_t peerChecksum = 1;
    std::vector<uint8_t> whole(kBytes);
    const double ours =
        bench::BestSeconds(5, [&] { oursChecksum = prepare::FileChecksum(path, false, suffixes); });
    const double peer = bench::BestSeconds(5, [&] {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        size_t done = 0;
        ssize_t got;
        while (done < kBytes && (got = read(fd, whole.data() + done, kBytes - done)) > 0) {
            done += static_cast<size_t>(got);
        }
        close(fd);
        peerChecksum =
            static_cast<int32_t>(crc32(crc32(0, nullptr, 0), whole.data(), static_cast<uInt>(kBytes)));
    });
    if (oursChecksum != peerChecksum) {
        std::fprintf(stderr, "bench_checksum_cipher: FileChecksum %d, zlib %d\n", oursChecksum, peerChecksum);
        return 1;
    }
    bench::Report("FileChecksum 64 MB", "ours (libdeflate, 1 KB chunks)", ours, "read whole+zlib crc32",
                  peer);
    std::printf("%-34s ours %.0f MB/s, peer %.0f MB/s\n", "", MegabytesPerSecond(ours),
                MegabytesPerSecond(peer));

    std::vector<uint8_t> output(kBytes);
    std::vector<uint8_t> peerOutput(kBytes);
    // Touch both outputs once so neither side pays for first-time page faults.
    embed::DecryptGameFrame(data.data(), static_cast<int64_t>(kBytes), kKey, peerOutput.data());
    embed::DecryptGameFrame(data.data(), static_cast<int64_t>(kBytes), kKey, output.data());
    const double decrypt = bench::BestSeconds(
        5, [&] { embed::DecryptGameFrame(data.data(), static_cast<int64_t>(kBytes), kKey, output.data()); });
    const double evp = bench::BestSeconds(5, [&] {
        EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
        EVP_DecryptInit_ex(context, EVP_aes_128_ecb(), nullptr, reinterpret_cast<const uint8_t*>(kKey),
                           nullptr);
        EVP_CIPHER_CTX_set_padding(context, 0);
        int written = 0;
        EVP_DecryptUpdate(context, peerOutput.data(), &written, data.data(), static_cast<int>(kBytes));
        EVP_CIPHER_CTX_free(context);
    });
    // Ours is the peer's plain AES with the mask on top: undo it word by word and the two must agree.
    for (size_t i = 0; i + 4 <= kBytes; i += 4) {
        uint32_t word;
        std::memcpy(&word, output.data() + i, 4);
        word ^= embed::kGameFrameMask[(i / 4) % 4];
        if (std::memcmp(&word, peerOutput.data() + i, 4) != 0) {
            std::fprintf(stderr, "bench_checksum_cipher: DecryptGameFrame differs from EVP at byte %zu\n", i);
            return 1;
        }
    }
    bench::Report("DecryptGameFrame 64 MB", "ours (EVP + mask)", decrypt, "EVP aes-128-ecb", evp);
    std::printf("%-34s ours %.0f MB/s, peer %.0f MB/s\n", "", MegabytesPerSecond(decrypt),
                MegabytesPerSecond(evp));
    return 0;
}
