// The cases of summary_test.sh's scratch build: two that pass, one that fails and one that
// skips, each on purpose.
#include <gtest/gtest.h>

TEST(Scratch, PassesOne) {
    EXPECT_EQ(1 + 1, 2);
}

TEST(Scratch, PassesTwo) {
    EXPECT_EQ(2 + 2, 4);
}

TEST(Scratch, FailsOnPurpose) {
    EXPECT_EQ(1 + 1, 3) << "this case fails on purpose";
}

TEST(Scratch, SkipsOnPurpose) {
    GTEST_SKIP() << "this case skips on purpose";
}
