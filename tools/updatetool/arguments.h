// A sub-command's arguments: positional ones and "--name value" options.
#pragma once

#include "commands.h"

#include <map>
#include <set>
#include <string>

namespace updatetool {

struct ParsedArgs {
    Args positional;
    std::multimap<std::string, std::string> options;  // by name, with the "--"

    // The last value given for name, or fallback.
    std::string Option(const std::string& name, const std::string& fallback = {}) const;
    bool Has(const std::string& name) const { return options.count(name) > 0; }
};

// False, with error, for an option not in known or one without a value.
bool ParseArgs(const Args& args, const std::set<std::string>& known, ParsedArgs& parsed, std::string& error);

// A whole number in [min, max].
bool ParseNumber(const std::string& text, unsigned long long min, unsigned long long max, unsigned long long& value);

}  // namespace updatetool
