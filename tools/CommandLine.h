#pragma once

#include <map>
#include <string>
#include <vector>

namespace tools {

// The options of one sub-command: "--name value" pairs, bare "--flag"s and positional arguments.
class CCommandLine {
public:
    // `valueOptions` take a value, `flagOptions` do not. Answers false with `error` set on an unknown
    // option or a missing value.
    bool Parse(const std::vector<std::string>& arguments, const std::vector<std::string>& valueOptions,
               const std::vector<std::string>& flagOptions, std::string& error);

    bool Has(const std::string& option) const { return m_values.count(option) != 0; }
    std::string Value(const std::string& option) const;
    const std::vector<std::string>& Positional() const { return m_positional; }

private:
    std::map<std::string, std::string> m_values;
    std::vector<std::string> m_positional;
};

// Exit codes of the tool.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

}  // namespace tools
