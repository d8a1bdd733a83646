// The order in which a choice of log files is read.
#include <gtest/gtest.h>

#include "decoder/file_order.h"

namespace norvane {
namespace {

// Paths are compared as whole strings with letter case ignored, so directory names count as well
// as file names. "pass1" sorts before "pass10" because a prefix comes first. In the shown case,
// names equal apart from case end with the upper-case one first. Digits sort before letters.
TEST(SortChoiceTest, AscendingWithLetterCaseIgnored)
{
    const struct {
        const char* name;
        std::vector<std::string> choice;
        std::vector<std::string> order;
    } cases[] = {
        {"case ignored", {"b.kss", "C.kss", "a.kss"}, {"a.kss", "b.kss", "C.kss"}},
        {"upper case does not sort first", {"Zeta.kss", "alpha.kss", "Beta.kss"},
         {"alpha.kss", "Beta.kss", "Zeta.kss"}},
        {"whole paths", {"/logs/B/pass.kss", "/logs/a/pass.kss"}, {"/logs/a/pass.kss", "/logs/B/pass.kss"}},
        {"prefix first", {"pass10.kss", "pass1.kss", "PASS1.kss"}, {"PASS1.kss", "pass1.kss", "pass10.kss"}},
        {"digits before letters", {"b.kss", "1.kss", "A.kss"}, {"1.kss", "A.kss", "b.kss"}},
    };
    for (const auto& c : cases) {
        // SortChoice sorts in place, so each case sorts a copy.
        auto paths = c.choice;
        SortChoice(paths);
        EXPECT_EQ(paths, c.order) << c.name;
    }
}

}  // namespace
}  // namespace norvane
