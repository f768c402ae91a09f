#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tools {

// `text` with its control characters (C0, DEL and the C1 range) written as \xNN or \u00NN, so that a
// report printed to a terminal shows what a server sent instead of obeying it.
std::string TerminalSafe(const std::string& text);

// The first `most` items joined with ", ", and "and N more" for the rest: a found text stays one line.
std::string JoinSome(const std::vector<std::string>& items, size_t most = 5);

// One check of the doctor: what it found and, when it failed, what to fix.
struct DoctorCheck {
    enum class Mark { kPassed, kFailed, kSkipped };
    std::string name;  // stable, for scripts: "package", "page link1", "game frame cipher", ...
    Mark mark = Mark::kPassed;
    std::string found;
    std::string fix;  // failed checks only

    // "✓ name: found", "✗ name: found; fix: fix" or "- name: not checked, found".
    std::string Line() const;
};

// The checks in the order they ran. `onCheck` (optional) sees each one as it is added, so a long run
// prints its lines as it goes.
class CDoctorReport {
public:
    std::function<void(const DoctorCheck&)> onCheck;

    void Pass(const std::string& name, const std::string& found);
    void Fail(const std::string& name, const std::string& found, const std::string& fix);
    // A check that could not run because an earlier one failed (or does not apply).
    void Skip(const std::string& name, const std::string& why);

    bool AllPassed() const;
    const std::vector<DoctorCheck>& Checks() const { return m_checks; }

    std::string Text() const;
    // {"passed":n,"failed":n,"skipped":n,"checks":[{"name","status","found","fix"}...]}
    std::string Json() const;

private:
    void Add(DoctorCheck check);

    std::vector<DoctorCheck> m_checks;
};

}  // namespace tools
