#include <gtest/gtest.h>
TEST(Egbb, Placeholder) { SUCCEED(); }
