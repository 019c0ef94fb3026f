/*
 * Both constructors go through SetAll, which records a variable's current value and then applies
 * the new one; the destructor feeds that record back through the same Apply. The environment
 * belongs to the whole process, so objects alive together must end in reverse order of creation
 * for the first values to return.
 */
#pragma once

#include <cstdlib>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Korvane::Tests {

// Sets (or, for none, removes) variables of this process for one test and puts the old
// values back.
class ScopedEnvironment {
  public:
    struct Variable {
        std::string name;
        std::optional<std::string> value;
    };
    ScopedEnvironment(std::initializer_list<Variable> variables) { SetAll(variables); }
    // The variables as RunOptions::env holds them.
    explicit ScopedEnvironment(const std::map<std::string, std::optional<std::string>>& variables) {
        SetAll(variables);
    }
    ~ScopedEnvironment() {
        // Backwards, so a name listed twice ends at its oldest value: with X=a, {X=1, X=2} saves a
        // and 1, then restores 1 and finally a.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) Apply(it->name, it->value);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    template <class Variables>
    void SetAll(const Variables& variables) {
        for (const auto& [name, value] : variables) {
            const char* old = std::getenv(name.c_str());
            saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
            Apply(name, value);
        }
    }
    static void Apply(const std::string& name, const std::optional<std::string>& value) {
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
    std::vector<Variable> saved_;
};

}  // namespace Korvane::Tests
