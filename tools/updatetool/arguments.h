// A sub-command's arguments: positional ones, "--name value" options and
// "--name" flags.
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

// False, with error, for a name in neither known (options with a value) nor
// flags, or an option without a value. A flag is kept with an empty value.
bool ParseArgs(const Args& args, const std::set<std::string>& known, ParsedArgs& parsed, std::string& error,
               const std::set<std::string>& flags = {});

// A whole number in [min, max].
bool ParseNumber(const std::string& text, unsigned long long min, unsigned long long max, unsigned long long& value);

}  // namespace updatetool
