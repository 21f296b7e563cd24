#pragma once

#include <string>
#include <string_view>

namespace almacenario::testing {

// The name of a parameterised case, from the label of its row: ASCII letters and digits are kept and
// every other run of characters becomes one "_", so test names stay readable and stable.
inline std::string case_name(std::string_view label) {
    std::string name;
    for (const char c : label) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (plain) {
            name += c;
        } else if (!name.empty() && name.back() != '_') {
            name += '_';
        }
    }
    while (!name.empty() && name.back() == '_') {
        name.pop_back();
    }
    return name.empty() ? std::string("unnamed") : name;
}

// For INSTANTIATE_TEST_SUITE_P over rows that carry a `label`.
struct LabelName {
    template <typename Info>
    std::string operator()(const Info& info) const {
        return case_name(info.param.label);
    }
};

}  // namespace almacenario::testing
