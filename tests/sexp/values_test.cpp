/*
 * Checks how values are read out of parsed s-expression messages: numbers, strings and
 * three-component vectors, taken at an iterator or looked up by parameter name. The tests parse a
 * message and read from the first parameter of its first predicate. GetValue leaves the iterator
 * in place, AdvanceValue moves it behind the value, and FindParameter and DescentList move it into
 * nested lists. A failed read must change neither target nor iterator, so many targets start with
 * a recognizable value. Decimals are also compared with std::from_chars, over a fixed list and
 * random atoms.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "sexp/predicate.h"

namespace sexp {
namespace {

// Parses one message and keeps it for the test's reads.
class Values : public ::testing::Test {
 protected:
  // The predicate's name is not part of the iteration: for "(v 12)" the result stands on 12. It
  // points into list_, so take a new iterator after each call.
  Predicate::Iterator First(const std::string& message) {
    EXPECT_TRUE(Parser().Parse(message, list_)) << message;
    return list_.begin()->begin();
  }

  PredicateList list_;
};

// Preset into targets so that a failed read that writes anyway shows up. 77.5 is exact in both
// float and double, so one constant serves both comparisons.
constexpr int kUntouchedInt = 77;
constexpr float kUntouchedFloat = 77.5f;

struct NumberCase {
  const char* atom;
  bool int_ok;
  int int_value;
  bool float_ok;  // float and double agree unless double_ok says otherwise
  float float_value;
  bool double_ok;
};

// The limits differ by type: 2147483648 is one too many for int, 1e39 exceeds float but fits
// double, and 1e309 exceeds both. The smallest int is written as -2147483647 - 1 to keep the
// expression an int. The nan and inf spellings must fail here although std::from_chars accepts
// them, so they do not belong in the comparison with it further down.
const NumberCase kNumberCases[] = {
    {"12", true, 12, true, 12, true},
    {"-7", true, -7, true, -7, true},
    {"0", true, 0, true, 0, true},
    {"-0.00", false, 0, true, -0.0f, true},
    {"12.5", false, 0, true, 12.5f, true},
    {".5", false, 0, true, 0.5f, true},
    {"1e3", false, 0, true, 1000, true},
    {"2147483647", true, 2147483647, true, 2147483647.0f, true},
    {"-2147483648", true, -2147483647 - 1, true, -2147483648.0f, true},
    {"2147483648", false, 0, true, 2147483648.0f, true},
    {"-2147483649", false, 0, true, -2147483649.0f, true},
    {"1e39", false, 0, false, 0, true},
    {"1e309", false, 0, false, 0, false},
    {"-1e309", false, 0, false, 0, false},
    {"12x", false, 0, false, 0, false},
    {"1.5.2", false, 0, false, 0, false},
    {"x12", false, 0, false, 0, false},
    {"-", false, 0, false, 0, false},
    {"+1", false, 0, false, 0, false},
    {"0x10", false, 0, false, 0, false},
    {"nan", false, 0, false, 0, false},
    {"-nan", false, 0, false, 0, false},
    {"NaN", false, 0, false, 0, false},
    {"inf", false, 0, false, 0, false},
    {"-inf", false, 0, false, 0, false},
    {"infinity", false, 0, false, 0, false},
};

TEST_F(Values, NumbersAreStrict) {
  for (const NumberCase& c : kNumberCases) {
    const Predicate::Iterator it = First(std::string("(v ") + c.atom + ")");
    int i = kUntouchedInt;
    float f = kUntouchedFloat;
    double d = kUntouchedFloat;
    EXPECT_EQ(GetValue(it, i), c.int_ok) << c.atom;
    EXPECT_EQ(i, c.int_ok ? c.int_value : kUntouchedInt) << c.atom;
    EXPECT_EQ(GetValue(it, f), c.float_ok) << c.atom;
    EXPECT_EQ(GetValue(it, d), c.double_ok) << c.atom;
    if (c.float_ok) {
      EXPECT_EQ(f, c.float_value) << c.atom;
      // -0.0f == 0.0f holds, so the comparison above cannot tell whether "-0.00" kept its sign.
      EXPECT_EQ(std::signbit(f), std::signbit(c.float_value)) << c.atom;
      EXPECT_FLOAT_EQ(static_cast<float>(d), c.float_value) << c.atom;
    } else {
      EXPECT_EQ(f, kUntouchedFloat) << c.atom;
    }
    // For 1e39 neither branch looks at d: the double read succeeds, but the table has no double
    // value to compare with.
    if (!c.double_ok) {
      EXPECT_EQ(d, kUntouchedFloat) << c.atom;
    }
  }
}

// Decimals as the server prints them take a fast path; it must give exactly the value (and the
// acceptance) of the standard conversion.
template <class T>
void ExpectSameAsFromChars(const std::string& atom) {
  T expected{};
  const auto [stop, error] = std::from_chars(atom.data(), atom.data() + atom.size(), expected);
  // from_chars stops without an error at the first character it cannot use, so "12x" would give
  // 12. Requiring the stop at the end of the atom makes the whole atom count.
  const bool valid = error == std::errc() && stop == atom.data() + atom.size();
  PredicateList list;
  ASSERT_TRUE(Parser().Parse("(v " + atom + ")", list));
  T read{};
  ASSERT_EQ(GetValue(list.begin()->begin(), read), valid) << atom;
  if (valid) {
    EXPECT_EQ(std::memcmp(&read, &expected, sizeof(T)), 0)
        << atom;  // bit for bit, sign of zero too
  }
}

TEST(DecimalValues, ReadExactlyAsTheStandardConversion) {
  // 16777217 is 2^24 + 1, the first whole number a float cannot hold: the float must round to
  // 16777216 while the double stays exact.
  std::vector<std::string> atoms = {"1.",
                                    ".5",
                                    "-.5",
                                    "-0",
                                    "00012.50",
                                    "0.1",
                                    "-0.3",
                                    "9.81",
                                    "999999",
                                    "9999999",
                                    "1234567",
                                    "16777217",
                                    "0.000001",
                                    "0.0000001",
                                    "-29.42",
                                    "123456789012345",
                                    "1234567890123456",
                                    "0.1234567890123"};
  // The fixed seed repeats the same atoms on every run with the same standard library, so a
  // failure can be reproduced.
  std::mt19937 random(42);
  std::uniform_int_distribution<int> mantissa(-99999999, 99999999);
  std::uniform_int_distribution<int> point(0, 8);
  for (int i = 0; i < 20000; ++i) {
    std::string digits = std::to_string(mantissa(random));
    const size_t sign = digits[0] == '-' ? 1 : 0;
    // Counts the point's place from behind the minus sign and caps it at the end: "-1234" gives
    // "-.1234" for 0, "-12.34" for 2 and "-1234." for 8.
    const size_t at = std::min(digits.size(), sign + static_cast<size_t>(point(random)));
    digits.insert(at, ".");
    atoms.push_back(digits);
  }
  for (const std::string& atom : atoms) {
    ExpectSameAsFromChars<float>(atom);
    ExpectSameAsFromChars<double>(atom);
  }
}

TEST_F(Values, StringsAndTheirFailures) {
  Predicate::Iterator it = First("(v hj1 (list))");
  std::string text = "untouched";
  std::string_view view;
  EXPECT_TRUE(GetValue(it, text));
  EXPECT_EQ(text, "hj1");
  EXPECT_TRUE(GetValue(it, view));
  EXPECT_EQ(view, "hj1");

  ++it;  // on a list: no value of any type
  int i = kUntouchedInt;
  Vector3f v;
  EXPECT_FALSE(GetValue(it, text));
  EXPECT_FALSE(GetValue(it, view));
  EXPECT_FALSE(GetValue(it, i));
  EXPECT_FALSE(GetValue(it, v));
  // Still the result of the first read: the failed read on the list did not clear it.
  EXPECT_EQ(text, "hj1");

  ++it;  // at the end
  EXPECT_TRUE(it.at_end());
  EXPECT_FALSE(GetValue(it, text));
  EXPECT_FALSE(GetValue(it, i));
  EXPECT_EQ(i, kUntouchedInt);
  ++it;  // stays at the end
  EXPECT_TRUE(it == it.end());
}

struct VectorCase {
  const char* message;
  bool ok;
  Vector3f value;
};

// A fourth number is left unread, not an error. The components are floats, so 1e39 fails here too.
const VectorCase kVectorCases[] = {
    {"(c 1 -2.5 3e1)", true, {1, -2.5f, 30}},
    {"(c 1 2 3 4)", true, {1, 2, 3}},
    {"(c -0.00 0.00 22.59)", true, {-0.0f, 0, 22.59f}},
    {"(c 1 2)", false, {}},
    {"(c)", false, {}},
    {"(c 1 2 x)", false, {}},
    {"(c 1 (2) 3)", false, {}},
    {"(c 1 2 nan)", false, {}},
    {"(c 1e39 2 3)", false, {}},
};

TEST_F(Values, Vector3fReadsThreeNumbers) {
  for (const VectorCase& c : kVectorCases) {
    Predicate::Iterator it = First(c.message);
    // No row holds these numbers, so a partial write shows: "(c 1 2 x)" must not leave 1, 2, 9.
    Vector3f v{7, 8, 9};
    const Predicate::Iterator start = it;
    ASSERT_EQ(AdvanceValue(it, v), c.ok) << c.message;
    const Vector3f expected = c.ok ? c.value : Vector3f{7, 8, 9};
    EXPECT_EQ(v.x, expected.x) << c.message;
    EXPECT_EQ(v.y, expected.y) << c.message;
    EXPECT_EQ(v.z, expected.z) << c.message;
    Predicate::Iterator behind = start;
    // Three numbers, three steps: after "(c 1 2 3 4)" the iterator stands on the 4, not at the
    // end.
    if (c.ok) ++ ++ ++behind;
    EXPECT_TRUE(it == behind) << c.message;
  }
}

TEST_F(Values, NamedReadsSearchTheWholeListInAnyOrder) {
  // The last message is full of decoys: a bare atom, an n one level too deep, a list that starts
  // with a list instead of a name, and a second n, which loses to the first.
  const char* kMessages[] = {"(HJ (n hj1) (ax 12.5))", "(HJ (ax 12.5) (n hj1))",
                             "(HJ extra (k (n no)) ((n) no) (n hj1) (ax 12.5) (n later))"};
  for (const char* message : kMessages) {
    const Predicate::Iterator it = First(message);
    std::string name;
    float angle = 0;
    EXPECT_TRUE(GetValue(it, "n", name)) << message;
    EXPECT_EQ(name, "hj1") << message;
    EXPECT_TRUE(GetValue(it, "ax", angle)) << message;
    EXPECT_FLOAT_EQ(angle, 12.5f) << message;
    EXPECT_TRUE(it == list_.begin()->begin()) << "a named GetValue does not move";
  }
}

TEST_F(Values, NamedReadFailures) {
  const Predicate::Iterator it = First("(P (n) (ax x) (id 3))");
  std::string text = "untouched";
  float f = kUntouchedFloat;
  EXPECT_FALSE(GetValue(it, "n", text));     // the name without a value
  EXPECT_FALSE(GetValue(it, "ax", f));       // a value that does not convert
  EXPECT_FALSE(GetValue(it, "missing", f));  // no such name
  EXPECT_FALSE(GetValue(it, "P", text));     // the predicate's name is not a parameter
  EXPECT_FALSE(GetValue(it, "3", text));     // a value is not a name
  EXPECT_EQ(text, "untouched");
  EXPECT_EQ(f, kUntouchedFloat);

  Predicate::Iterator found = it;
  // Finding succeeds where GetValue failed: the iterator goes behind the name, which in "(n)" is
  // already the end of the inner list.
  EXPECT_TRUE(FindParameter(found, "n"));
  EXPECT_TRUE(found.at_end());
  found = it;
  EXPECT_FALSE(FindParameter(found, "missing"));
  EXPECT_TRUE(found == it);
}

TEST_F(Values, FindParameterSearchesFromTheIteratorOn) {
  Predicate::Iterator it = First("(x (a 1) (b 2) (a 3))");
  int a = 0;
  EXPECT_TRUE(GetValue(it, "a", a));
  EXPECT_EQ(a, 1);
  ++it;  // on (b 2): the first (a 1) is behind
  EXPECT_TRUE(GetValue(it, "a", a));
  EXPECT_EQ(a, 3);
  // Two steps, over (b 2) and (a 3).
  ++ ++it;  // at the end
  EXPECT_FALSE(GetValue(it, "a", a));
}

TEST_F(Values, AdvanceValueMovesBehindTheValueOnlyOnSuccess) {
  Predicate::Iterator it = First("(FRP (n rf) (c 0.01 -0.02 0.03) (f 1 2 22.59) (pair 4 5))");
  std::string_view name;
  Vector3f c, f;
  int first = 0, second = 0;
  ASSERT_TRUE(AdvanceValue(it, "n", name));
  EXPECT_EQ(name, "rf");
  EXPECT_TRUE(it.at_end());  // behind rf, at the end of (n rf)

  // The iterator is inside (n rf) now, and stepping on would not lead back to the outer list, so
  // each named read starts afresh.
  it = list_.begin()->begin();
  ASSERT_TRUE(AdvanceValue(it, "c", c));
  EXPECT_TRUE(it.at_end());
  EXPECT_FLOAT_EQ(c.y, -0.02f);

  it = list_.begin()->begin();
  ASSERT_TRUE(AdvanceValue(it, "pair", first));
  // The named read left the iterator on the 5, so the second value is read by position.
  ASSERT_TRUE(AdvanceValue(it, second));
  EXPECT_EQ(first, 4);
  EXPECT_EQ(second, 5);

  it = list_.begin()->begin();
  const Predicate::Iterator start = it;
  // The name is found before the conversion fails, so the iterator has to come back from the inner
  // list.
  EXPECT_FALSE(AdvanceValue(it, "n", first));  // rf is not an int
  EXPECT_FALSE(AdvanceValue(it, "nothing", f));
  EXPECT_TRUE(it == start);
}

TEST_F(Values, PositionalReadsOfHear) {
  Predicate::Iterator it = First("(hear Probe 0.00 -27.5 HelloFromProbe)");
  std::string team, message;
  // Time starts at 1 because the message holds 0.00: a read that wrote nothing would otherwise
  // pass.
  float time = 1, direction = 0;
  ASSERT_TRUE(AdvanceValue(it, team));
  ASSERT_TRUE(AdvanceValue(it, time));
  ASSERT_TRUE(AdvanceValue(it, direction));
  ASSERT_TRUE(AdvanceValue(it, message));
  EXPECT_EQ(team, "Probe");
  EXPECT_EQ(time, 0);
  EXPECT_EQ(direction, -27.5f);
  EXPECT_EQ(message, "HelloFromProbe");
  EXPECT_TRUE(it.at_end());
  EXPECT_FALSE(AdvanceValue(it, message));
}

TEST_F(Values, DescentListEntersNestedLists) {
  Predicate::Iterator it = First("(See (B (pol 1 2 3)) () (L (pol 4 5 6) (pol 7 8 9)) atom)");
  // Descends with a copy, so that `it` stays in the outer list and can step to the next object.
  Predicate::Iterator object = it;
  ASSERT_TRUE(DescentList(object));
  std::string id;
  Vector3f pol;
  ASSERT_TRUE(AdvanceValue(object, id));
  EXPECT_EQ(id, "B");
  ASSERT_TRUE(GetValue(object, "pol", pol));
  EXPECT_EQ(pol.z, 3);

  ++it;  // the empty list: entered, and at its end at once
  object = it;
  ASSERT_TRUE(DescentList(object));
  EXPECT_TRUE(object.at_end());

  ++it;  // a line: two pol lists in a row
  object = it;
  ASSERT_TRUE(DescentList(object));
  ASSERT_TRUE(AdvanceValue(object, id));
  EXPECT_EQ(id, "L");
  ASSERT_TRUE(GetValue(object, "pol", pol));
  EXPECT_EQ(pol.x, 4);
  // The named GetValue did not move the iterator, so without this step the search would find the
  // first pol again.
  ++object;
  ASSERT_TRUE(GetValue(object, "pol", pol));
  EXPECT_EQ(pol.x, 7);

  ++it;  // an atom: DescentList refuses and leaves the iterator
  const Predicate::Iterator on_atom = it;
  EXPECT_FALSE(DescentList(it));
  EXPECT_TRUE(it == on_atom);
  ++it;
  EXPECT_FALSE(DescentList(it));  // at the end
}

}  // namespace
}  // namespace sexp
