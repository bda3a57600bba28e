// An environment variable of this process set or removed for a scope; the
// programs a test starts inherit it. Its earlier state comes back after.
#pragma once

#include <optional>
#include <string>

namespace testsupport {

class EnvironmentVariable {
public:
    // value: the text to set (empty is a value); nullopt: removed.
    EnvironmentVariable(std::string name, const std::optional<std::string>& value);
    ~EnvironmentVariable();
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

    // False when the variable could not be changed.
    bool applied() const { return applied_; }

private:
    static std::optional<std::string> Get(const std::string& name);
    static bool Set(const std::string& name, const std::optional<std::string>& value);

    std::string name_;
    std::optional<std::string> saved_;
    bool applied_ = false;
};

}  // namespace testsupport
