/*
 * Splits a sub-command's arguments in one pass: words not starting with "--" are positional, names
 * in flags get an empty value, names in known take the next word as their value, and any other
 * "--" name ends parsing with an error.
 */
#include "arguments.h"

#include <cerrno>
#include <cstdlib>

namespace updatetool {

std::string ParsedArgs::Option(const std::string& name, const std::string& fallback) const
{
    auto range = options.equal_range(name);
    if (range.first == range.second) return fallback;
    // Equal keys in a multimap keep their insertion order, so "--out a --out b" yields "b".
    return std::prev(range.second)->second;
}

bool ParseArgs(const Args& args, const std::set<std::string>& known, ParsedArgs& parsed, std::string& error,
               const std::set<std::string>& flags)
{
    parsed = ParsedArgs{};
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.size() < 2 || a.compare(0, 2, "--") != 0) {
            parsed.positional.push_back(a);
            continue;
        }
        if (flags.count(a)) {
            parsed.options.emplace(a, std::string());
            continue;
        }
        if (!known.count(a)) {
            error = "unknown option " + a;
            return false;
        }
        if (i + 1 >= args.size()) {
            error = a + " needs a value";
            return false;
        }
        parsed.options.emplace(a, args[++i]);
    }
    return true;
}

bool ParseNumber(const std::string& text, unsigned long long min, unsigned long long max, unsigned long long& value)
{
    // At most 19 digits keeps the number below 10^19, inside unsigned long long, so strtoull
    // cannot overflow; signs and spaces are rejected.
    if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    value = std::strtoull(text.c_str(), nullptr, 10);
    return value >= min && value <= max;
}

}  // namespace updatetool
