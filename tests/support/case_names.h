// The name of each case of a table of cases, for INSTANTIATE_TEST_SUITE_P:
// the case's own name field, so that a failure says which row broke and one
// row can be run alone with --gtest_filter.
//
//   INSTANTIATE_TEST_SUITE_P(Cases, FtpOpenTest, ::testing::ValuesIn(openCases), CaseNames());
//
// GoogleTest takes only letters, digits and '_' in a test name and stops the
// whole program at the first name with anything else, so every other
// character becomes '_': a name that was valid comes out as it went in.
#ifndef QUARVEL_TESTS_SUPPORT_CASE_NAMES_H
#define QUARVEL_TESTS_SUPPORT_CASE_NAMES_H

#include <string>

#include <gtest/gtest.h>

struct CaseNames {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return sanitized(info.param.name);
    }

    static std::string sanitized(const std::string& name) {
        std::string out = name;
        for (size_t i = 0; i < out.size(); ++i) {
            char c = out[i];
            bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '_';
            if (!allowed) {
                out[i] = '_';
            }
        }
        return out;
    }
};

#endif
