/*
 * Sorts a sub-command's arguments in one pass into option values and positionals, which Has, Value
 * and Positional then read. Results of an earlier Parse are not cleared, so use a new object for
 * each command line.
 */
#include "CommandLine.h"

#include <algorithm>

namespace tools {

bool CCommandLine::Parse(const std::vector<std::string>& arguments,
                         const std::vector<std::string>& valueOptions,
                         const std::vector<std::string>& flagOptions, std::string& error) {
    auto contains = [](const std::vector<std::string>& list, const std::string& item) {
        return std::find(list.begin(), list.end(), item) != list.end();
    };
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" or "-5" is positional, while a bare "--" goes on to the option lookup.
        if (argument.size() < 2 || argument.compare(0, 2, "--") != 0) {
            m_positional.push_back(argument);
            continue;
        }
        std::string name = argument;
        std::string value;
        const size_t equals = argument.find('=');
        const bool inlineValue = equals != std::string::npos;
        if (inlineValue) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
        }
        // A flag is stored under its name for Has to find; written as "--deep=1" it does not match
        // here.
        if (contains(flagOptions, name) && !inlineValue) {
            m_values[name] = "1";
        } else if (contains(valueOptions, name)) {
            if (!inlineValue) {
                if (i + 1 >= arguments.size()) {
                    error = "option " + name + " needs a value";
                    return false;
                }
                // The next argument is taken as it stands, even when it starts with "--".
                value = arguments[++i];
            }
            m_values[name] = value;
        } else {
            error = "unknown option " + argument;
            return false;
        }
    }
    return true;
}

// An absent option and an empty value both give "", so callers use Has to tell them apart.
std::string CCommandLine::Value(const std::string& option) const {
    const auto it = m_values.find(option);
    return it == m_values.end() ? std::string() : it->second;
}

}  // namespace tools
