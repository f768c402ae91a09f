#include "DoctorReport.h"

#include "JsonWriter.h"

namespace tools {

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

std::string DoctorCheck::Line() const {
    switch (mark) {
        case Mark::kPassed:
            return "\u2713 " + name + ": " + found;
        case Mark::kFailed:
            return "\u2717 " + name + ": " + found + (fix.empty() ? "" : "; fix: " + fix);
        case Mark::kSkipped:
            return "- " + name + ": not checked, " + found;
    }
    return {};
}

void CDoctorReport::Add(DoctorCheck check) {
    m_checks.push_back(std::move(check));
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
