#include <gtest/gtest.h>
#include "demo.h"
TEST(Dummy, Builds) { SUCCEED(); }
