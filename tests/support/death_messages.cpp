/*
 * A gMock matcher checks that a string holds the given texts in sequence, each searched from where
 * the previous match ended, and tells the listener which text was missing.
 */
#include "tests/support/death_messages.h"

#include <ostream>

namespace {

class TextsInOrder : public testing::MatcherInterface<const std::string&> {
 public:
  explicit TextsInOrder(std::vector<std::string> texts) : texts_(std::move(texts)) {}

  bool MatchAndExplain(const std::string& output, testing::MatchResultListener* listener) const override {
    std::size_t from = 0;
    for (const std::string& text : texts_) {
      // Searching from the end of the previous match keeps overlapping texts from sharing
      // characters: for texts "ab" and "b" in "ab", the second search starts at 2 and fails.
      const std::size_t at = output.find(text, from);
      if (at == std::string::npos) {
        *listener << "\"" << text << "\" is missing" << (from > 0 ? " after the texts before it" : "");
        return false;
      }
      from = at + text.size();
    }
    return true;
  }

  void DescribeTo(std::ostream* os) const override {
    *os << "holds, in this order:";
    for (const std::string& text : texts_) *os << " \"" << text << "\"";
  }

 private:
  std::vector<std::string> texts_;
};

}  // namespace

// MakeMatcher takes ownership of the new interface object, so it is not deleted here.
testing::Matcher<const std::string&> texts_in_order(std::vector<std::string> texts) {
  return testing::MakeMatcher(new TextsInOrder(std::move(texts)));
}
