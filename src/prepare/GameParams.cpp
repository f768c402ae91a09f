#include "prepare/GameParams.h"

#include <algorithm>

#include "base/Log.h"
#include "base/MessageBox.h"
#include "base/xml/XmlDocument.h"

namespace prepare {

namespace {

void AppendParameter(std::string& url, const std::string& parameter) {
    url += url.find('?') == std::string::npos ? '?' : '&';
    url += parameter;
}

// The text inside the first child element of `root` named `name`, or nothing when the element is
// missing or holds no text.
std::optional<std::string> ChildText(const kolib::CXmlNode& root, const char* name) {
    const kolib::CXmlNode text = root.FirstChildElement(name).FirstChild();
    if (!text.IsText() || text.Value().empty()) {
        return std::nullopt;
    }
    return text.Value();
}

std::string WithSlash(const std::string& base) {
    return !base.empty() && base.back() == '/' ? base : base + "/";
}

// Blanks, an optional sign and decimal digits, converted as a 64-bit integer and cut to its low 32
// bits. The digits accumulate modulo 2^64, so any length of digits gives the low bits of its value.
int32_t LowBitsOfDecimal(const char* text, const char* end) {
    // Leading white space as C's conversion skips it (a checksum file written on another system may
    // start with a line break).
    while (text < end && (*text == ' ' || (*text >= '\t' && *text <= '\r'))) {
        ++text;
    }
    bool negative = false;
    if (text < end && (*text == '+' || *text == '-')) {
        negative = *text == '-';
        ++text;
    }
    uint64_t value = 0;
    while (text < end && *text >= '0' && *text <= '9') {
        value = value * 10 + static_cast<uint64_t>(*text - '0');
        ++text;
    }
    if (negative) {
        value = ~value + 1;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

// Whether the number ParseChecksumFile reads from [text, end) has at least one digit.
bool HasDigits(const char* text, const char* end) {
    while (text < end && (*text == ' ' || (*text >= '\t' && *text <= '\r'))) {
        ++text;
    }
    if (text < end && (*text == '+' || *text == '-')) {
        ++text;
    }
    return text < end && *text >= '0' && *text <= '9';
}

}  // namespace

std::string BuildParamUrl(const std::string& gameUrl, int connectPort) {
    std::string url = gameUrl;
    if (connectPort > 0) {
        AppendParameter(url, "connectPort=" + std::to_string(connectPort));
    }
    AppendParameter(url, "clientversionz=2");
    return url;
}

GameParamsAnswer ParseGameParams(const uint8_t* data, size_t length) {
    GameParamsAnswer answer;
    if (data == nullptr || length == 0) {
        answer.problem = "the answer is empty";
        return answer;
    }
    kolib::CXmlDocument document;
    if (!document.Parse(reinterpret_cast<const char*>(data), length)) {
        answer.problem = "the answer is not XML (" + document.Error() + ")";
        return answer;
    }
    const kolib::CXmlNode root = document.Top().FirstChildElement("root");
    if (!root) {
        answer.status = GameParamsAnswer::Status::kNoRoot;
        answer.problem = "the answer has no root element";
        return answer;
    }
    std::string missing;
    const auto take = [&](const char* name, std::string& value) {
        if (const std::optional<std::string> text = ChildText(root, name)) {
            value = *text;
        } else {
            missing += missing.empty() ? name : std::string(", ") + name;
        }
    };
    take("flashVars", answer.flashVars);
    take("cdnUrl", answer.cdnUrl);
    take("asynUrl", answer.asynUrl);
    if (!missing.empty()) {
        answer.status = GameParamsAnswer::Status::kMissingValue;
        answer.problem = "root has no text in " + missing;
        return answer;
    }
    answer.status = GameParamsAnswer::Status::kOk;
    return answer;
}

std::string ChecksumFileUrl(const std::string& cdnUrl, const std::string& hashkey) {
    return WithSlash(cdnUrl) + hashkey;
}

void ApplyGameParams(IPrepareHost& host, const uint8_t* data, size_t length, const std::string& hashkey) {
    if (data == nullptr || length == 0) {
        return;
    }
    const GameParamsAnswer answer = ParseGameParams(data, length);
    switch (answer.status) {
        case GameParamsAnswer::Status::kNotXml:
        case GameParamsAnswer::Status::kNoRoot:
            kolib::Log(kolib::kLogWarning, "game params: %s", answer.problem.c_str());
            return;
        case GameParamsAnswer::Status::kMissingValue:
            kolib::ShowMessage("xml param error", "");
            return;
        case GameParamsAnswer::Status::kOk:
            break;
    }
    host.SubmitRequest(kRequestNotice, answer.asynUrl);
    SetCdnAddress(host, answer.cdnUrl);
    host.SetGameParams(answer.flashVars);
    // The checksum file is asked for under cdnUrl itself, even when it was too short to become the CDN
    // address: the preparation then fails at that request, visibly.
    host.SubmitRequest(kRequestChecksumFile, ChecksumFileUrl(answer.cdnUrl, hashkey));
}

std::optional<std::string> NormaliseCdnAddress(const std::string& text) {
    std::string address = text.substr(0, kMaxCdnAddressLength);
    if (address.size() < 2) {
        return std::nullopt;
    }
    if (address.back() == '\\') {
        address.back() = '/';
    } else if (address.back() != '/') {
        address += '/';
    }
    return address;
}

bool SetCdnAddress(IPrepareHost& host, const std::string& text) {
    const std::optional<std::string> address = NormaliseCdnAddress(text);
    if (!address) {
        kolib::ShowMessage("cdn address is nill", "");
        return false;
    }
    host.SetCdnAddress(*address);
    return true;
}

std::optional<ChecksumPair> ParseChecksumFile(const uint8_t* data, size_t length) {
    if (data == nullptr) {
        return std::nullopt;
    }
    const char* begin = reinterpret_cast<const char*>(data);
    const char* end = begin + length;
    const char* space = begin;
    while (space < end && *space != ' ') {
        ++space;
    }
    if (space == end) {
        return std::nullopt;
    }
    const char* second = space;
    while (second < end && *second == ' ') {
        ++second;
    }
    ChecksumPair pair;
    pair.frame = LowBitsOfDecimal(begin, space);
    pair.dictionary = LowBitsOfDecimal(second, end);
    return pair;
}

bool IsChecksumFileText(const uint8_t* data, size_t length) {
    if (data == nullptr) {
        return false;
    }
    const char* begin = reinterpret_cast<const char*>(data);
    const char* end = begin + length;
    const char* space = std::find(begin, end, ' ');
    if (space == end) {
        return false;
    }
    const char* second = space;
    while (second < end && *second == ' ') {
        ++second;
    }
    return HasDigits(begin, space) && HasDigits(second, end);
}

}  // namespace prepare
