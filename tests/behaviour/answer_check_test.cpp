// The well-formedness check that every scenario applies to every answer.
#include <gtest/gtest.h>

#include "tests/support/scripted_game.h"

namespace {

struct AnswerCase {
  const char* answer;
  bool well_formed;
};

const AnswerCase kAnswers[] = {
    {"", true},
    {"(he1 1.25) (he2 -1.25)(lle1 0)(rle1 -3)", true},
    {"(beam -8.1 1.3 0.0)(lae1 0)", true},
    {"(he1 0) (he2 0) (lae1 0)(rae1 0)", true},
    {"(he1 1.25", false},         // unbalanced
    {"he1 1.25)", false},         // no opening parenthesis
    {"(he1 (1.25))", false},      // nested
    {"(hj1 1.25)", false},        // a perceptor name, not an effector
    {"(he1 nan)", false},         // not finite
    {"(lle3 inf)", false},        //
    {"(he1 1.2x)", false},        // not a number
    {"(he1 1 2)", false},         // one value too many
    {"(beam 1.0 2.0)", false},    // one value too few
    {"(he1 0)  (he2 0)", false},  // two spaces
    {"(he1  0)", false},          // empty value
};

TEST(AnswerCheck, AcceptsEffectorMessagesAndNamesWhatIsWrongOtherwise) {
  for (const AnswerCase& c : kAnswers) {
    EXPECT_EQ(scenario::AnswerProblem(c.answer).empty(), c.well_formed) << c.answer;
  }
}

}  // namespace
