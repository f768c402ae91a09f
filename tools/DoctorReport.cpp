/*
 * Gathers the results of checks as they come in and renders them in two forms, lines for a
 * terminal and one JSON object. Pass, Fail and Skip each build a DoctorCheck and hand it to Add,
 * which stores it and tells onCheck at once. Text and Json read the same vector in the order of
 * insertion and change nothing. The terminal form goes through TerminalSafe, while the JSON form
 * takes the raw strings and leaves the escaping to CJsonWriter.
 */
#include "DoctorReport.h"

#include "JsonWriter.h"

namespace tools {

// With `most` 5 and seven items, the first five are joined and " and 2 more" follows. An empty
// list gives an empty text.
std::string JoinSome(const std::vector<std::string>& items, size_t most) {
    std::string text;
    for (size_t i = 0; i < items.size() && i < most; ++i) {
        text += (i == 0 ? "" : ", ") + items[i];
    }
    if (items.size() > most) {
        text += " and " + std::to_string(items.size() - most) + " more";
    }
    return text;
}

namespace {

const char* StatusName(DoctorCheck::Mark mark) {
    switch (mark) {
        case DoctorCheck::Mark::kPassed:
            return "passed";
        case DoctorCheck::Mark::kFailed:
            return "failed";
        case DoctorCheck::Mark::kSkipped:
            return "skipped";
    }
    return "";
}

}  // namespace

std::string TerminalSafe(const std::string& text) {
    static const char kHex[] = "0123456789abcdef";
    std::string safe;
    safe.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // Past the end the 0 lies outside 0x80..0x9f, so a 0xc2 as the last byte is copied as it
        // is.
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (byte < 0x20 || byte == 0x7f) {
            // The two halves of the byte index kHex: 0x1b becomes \x1b. A newline becomes \x0a, so
            // a check keeps to one line.
            safe += std::string("\\x") + kHex[byte >> 4] + kHex[byte & 15];
        } else if (byte == 0xc2 && next >= 0x80 && next <= 0x9f) {  // a C1 control, U+0080..U+009F
            safe += std::string("\\u00") + kHex[next >> 4] + kHex[next & 15];
            ++i;
        } else {
            safe += static_cast<char>(byte);
        }
    }
    return safe;
}

std::string DoctorCheck::Line() const {
    // Servers' answers and addresses end up in these texts: none may steer the operator's terminal.
    const std::string safeName = TerminalSafe(name);
    const std::string safeFound = TerminalSafe(found);
    switch (mark) {
        case Mark::kPassed:
            return "\u2713 " + safeName + ": " + safeFound;
        case Mark::kFailed:
            return "\u2717 " + safeName + ": " + safeFound +
                   (fix.empty() ? "" : "; fix: " + TerminalSafe(fix));
        case Mark::kSkipped:
            return "- " + safeName + ": not checked, " + safeFound;
    }
    return {};
}

void CDoctorReport::Add(DoctorCheck check) {
    m_checks.push_back(std::move(check));
    // The callback runs after the push and gets a reference into m_checks, which a later Add may
    // invalidate when the vector grows.
    if (onCheck) {
        onCheck(m_checks.back());
    }
}

void CDoctorReport::Pass(const std::string& name, const std::string& found) {
    Add({name, DoctorCheck::Mark::kPassed, found, ""});
}

void CDoctorReport::Fail(const std::string& name, const std::string& found, const std::string& fix) {
    Add({name, DoctorCheck::Mark::kFailed, found, fix});
}

void CDoctorReport::Skip(const std::string& name, const std::string& why) {
    Add({name, DoctorCheck::Mark::kSkipped, why, ""});
}

// Only a failed check counts against the report: skipped ones do not, and an empty report passes.
bool CDoctorReport::AllPassed() const {
    for (const DoctorCheck& check : m_checks) {
        if (check.mark == DoctorCheck::Mark::kFailed) {
            return false;
        }
    }
    return true;
}

std::string CDoctorReport::Text() const {
    std::string text;
    for (const DoctorCheck& check : m_checks) {
        text += check.Line() + "\n";
    }
    return text;
}

std::string CDoctorReport::Json() const {
    // The enumerators of Mark serve as indexes, so kPassed, kFailed and kSkipped must stay 0, 1
    // and 2 to match the members written below.
    long long counts[3] = {0, 0, 0};
    for (const DoctorCheck& check : m_checks) {
        ++counts[static_cast<int>(check.mark)];
    }
    CJsonWriter json;
    json.BeginObject();
    json.Number("passed", counts[0]);
    json.Number("failed", counts[1]);
    json.Number("skipped", counts[2]);
    json.BeginArray("checks");
    for (const DoctorCheck& check : m_checks) {
        json.BeginObject();
        json.String("name", check.name);
        json.String("status", StatusName(check.mark));
        json.String("found", check.found);
        json.String("fix", check.fix);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    return json.Text() + "\n";
}

}  // namespace tools
