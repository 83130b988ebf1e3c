/*
 * An empty test that passes once its program builds and runs.
 */
#include <gtest/gtest.h>
TEST(RenderSmoke, Builds) {}
