// What a death test's standard error must hold, matched the same way on every system:
// death tests take their regular expressions from the system, and Windows' have neither
// groups nor alternatives.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The texts, each after the one before it (anything may come between).
testing::Matcher<const std::string&> texts_in_order(std::vector<std::string> texts);
