// FileChecksum and DecryptGameFrame on a 64 MB file, against the libraries they are built on used at
// their best: the whole file read at once into a buffer that is already mapped, then one zlib crc32 pass;
// and one EVP AES-128-ECB pass over memory, without the mask.
#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "BenchSupport.h"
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
    prepare::SetSuffixList("cbp,swf,zip,txt,dat");

    volatile int32_t sink = 0;
    std::vector<uint8_t> whole(kBytes);
    const double ours = bench::BestSeconds(5, [&] { sink = prepare::FileChecksum(path, false); });
    const double peer = bench::BestSeconds(5, [&] {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        size_t done = 0;
        ssize_t got;
        while (done < kBytes && (got = read(fd, whole.data() + done, kBytes - done)) > 0) {
            done += static_cast<size_t>(got);
        }
        close(fd);
        sink = static_cast<int32_t>(crc32(crc32(0, nullptr, 0), whole.data(), static_cast<uInt>(kBytes)));
    });
    bench::Report("FileChecksum 64 MB", "ours", ours, "read whole+crc32", peer);
    std::printf("%-34s ours %.0f MB/s, peer %.0f MB/s\n", "", MegabytesPerSecond(ours),
                MegabytesPerSecond(peer));

    std::vector<uint8_t> output(kBytes);
    // Touch the output once so neither side pays for first-time page faults.
    embed::DecryptGameFrame(data.data(), static_cast<int64_t>(kBytes), kKey, output.data());
    const double decrypt = bench::BestSeconds(
        5, [&] { embed::DecryptGameFrame(data.data(), static_cast<int64_t>(kBytes), kKey, output.data()); });
    const double evp = bench::BestSeconds(5, [&] {
        EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
        EVP_DecryptInit_ex(context, EVP_aes_128_ecb(), nullptr, reinterpret_cast<const uint8_t*>(kKey),
                           nullptr);
        EVP_CIPHER_CTX_set_padding(context, 0);
        int written = 0;
        EVP_DecryptUpdate(context, output.data(), &written, data.data(), static_cast<int>(kBytes));
        EVP_CIPHER_CTX_free(context);
    });
    bench::Report("DecryptGameFrame 64 MB", "ours", decrypt, "EVP aes-128-ecb", evp);
    std::printf("%-34s ours %.0f MB/s, peer %.0f MB/s\n", "", MegabytesPerSecond(decrypt),
                MegabytesPerSecond(evp));
    return sink == 12345 ? 1 : 0;
}
