/*
 * Gives streams default size and copy operations built on their own Seek, Read and Write; SetSize
 * refuses unless a stream overrides it.
 */
#include "base/stream/BaseStream.h"

#include <algorithm>

namespace kolib::stream {

int64_t CBaseStream::GetSize() {
    const int64_t position = Seek(0, kSeekCurrent);
    const int64_t size = Seek(0, kSeekEnd);
    Seek(position, kSeekBegin);
    return size;
}

bool CBaseStream::SetSize(int64_t) {
    return false;
}

int64_t CBaseStream::CopyFrom(CBaseStream& source, int64_t count) {
    constexpr int64_t kChunk = 8192;
    const int64_t remembered = source.Seek(0, kSeekCurrent);
    if (count == 0) {
        source.Seek(0, kSeekBegin);
        // GetSize puts the position back, so reading still starts at 0.
        count = source.GetSize();
    }
    char buffer[kChunk];
    int64_t copied = 0;
    while (copied < count) {
        // A count of 20000 goes as 8192, 8192 and 3616 when reads come back full; a short read
        // just takes another round, while a short write ends the copy with its bytes counted.
        const int64_t wanted = std::min(kChunk, count - copied);
        const int64_t got = source.Read(buffer, wanted);
        if (got <= 0) {
            break;
        }
        const int64_t written = Write(buffer, got);
        if (written > 0) {
            copied += written;
        }
        if (written != got) {
            break;
        }
    }
    source.Seek(remembered, kSeekBegin);
    return copied;
}

}  // namespace kolib::stream
