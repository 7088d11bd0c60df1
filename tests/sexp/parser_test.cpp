/*
 * Feeds the parser hand-written, recorded and random messages and checks the predicates that come
 * out. Dump turns a parsed list back into text, so that whole trees can be compared as strings,
 * and GetValue, DescentList and AdvanceValue are tried on the same lists. Many tests parse into
 * one list again and again, because it keeps its storage between messages and must be empty after
 * a refusal. The recorded messages serve three tests: one counts allocations on a second pass, one
 * checks content, and one alters bytes at random.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "sexp/predicate.h"

namespace sexp {
namespace {

// A parse result as text: each predicate as name{parameters}, lists in parentheses.
void DumpElements(Predicate::Iterator it, std::string& out) {
  // Walks the elements on one level and calls itself for each list among them, so "(a (b c) d)"
  // comes out as "a{(b c) d}".
  for (bool first = true; !it.at_end(); ++it, first = false) {
    if (!first) out += ' ';
    if (it.is_atom()) {
      out += it.atom();
    } else {
      // The descent is made on a copy, since the outer iterator must stay on the list element for
      // ++ to reach the element after it.
      Predicate::Iterator inner = it;
      DescentList(inner);
      out += '(';
      DumpElements(inner, out);
      out += ')';
    }
  }
}

std::string Dump(const PredicateList& list) {
  std::string out;
  for (const Predicate& predicate : list) {
    if (!out.empty()) out += ' ';
    out += predicate.name;
    out += '{';
    DumpElements(predicate.begin(), out);
    out += '}';
  }
  return out;
}

// 600 messages a real server sent; a missing or short file fails the test that reads it.
std::vector<std::string> ReadServerMessages() {
  const char* const path = VANDREL_SOURCE_DIR "/tests/data/server-messages.txt";
  std::ifstream file(path);
  std::vector<std::string> messages;
  for (std::string line; std::getline(file, line);) messages.push_back(line);
  // This is an EXPECT because ASSERT cannot be used in a function that returns a value. Callers
  // check the messages again before they rely on them.
  EXPECT_EQ(messages.size(), 600u) << "the recorded server messages in " << path;
  return messages;
}

// An accepted message has at least one predicate and so dumps to at least "a{}", which leaves the
// empty string free to mean refusal.
struct ParseCase {
  std::string message;
  std::string dump;  // empty: refused
};

// A predicate must open with an atom as its name, so "()" and "((a) b)" are refused, as is a
// message with no predicate at all. A zero byte is an ordinary atom character inside a predicate
// but is refused after the last bracket. Those strings are given with their length because a
// literal alone would be cut at the zero.
const ParseCase kParseCases[] = {
    {"(time (now 1.5))(HJ (n hj1) (ax 12.5))", "time{(now 1.5)} HJ{(n hj1) (ax 12.5)}"},
    {"(a)", "a{}"},
    {"  (a b c)  ", "a{b c}"},
    {"\t(a\nb\rc\v)\f", "a{b c}"},
    {"(a(b)c)(d)", "a{(b) c} d{}"},
    {"(a () (b (c (d))))", "a{() (b (c (d)))}"},
    {"(a ((b) c))", "a{((b) c)}"},
    {"(a -0.00 nan 12x)", "a{-0.00 nan 12x}"},
    {std::string("(a \0 b)", 7), std::string("a{\0 b}", 6)},
    {"", ""},
    {"   \n\t ", ""},
    {"(", ""},
    {")", ""},
    {"(a", ""},
    {"(a))", ""},
    {")(a)", ""},
    {"(a)(", ""},
    {"(a (b)", ""},
    {"a", ""},
    {"a (b)", ""},
    {"(a) b", ""},
    {"()", ""},
    {"(a)()", ""},
    {"(() a)", ""},
    {"((a) b)", ""},
    {std::string("(a)\0", 4), ""},
};

TEST(Parser, ReadsWellFormedAndRefusesMalformedMessages) {
  const Parser parser;
  for (const ParseCase& c : kParseCases) {
    PredicateList list;
    const bool parsed = parser.Parse(c.message, list);
    if (c.dump.empty()) {
      EXPECT_FALSE(parsed) << '"' << c.message << '"';
      EXPECT_TRUE(list.empty()) << '"' << c.message << '"';
    } else {
      ASSERT_TRUE(parsed) << '"' << c.message << '"';
      EXPECT_EQ(Dump(list), c.dump) << '"' << c.message << '"';
    }
  }
}

TEST(Parser, RefusedMessageEmptiesAReusedList) {
  const Parser parser;
  PredicateList list;
  ASSERT_TRUE(parser.Parse("(a 1)(b 2)", list));
  // The first predicate is complete when the missing bracket is noticed, and it must not remain in
  // the list.
  EXPECT_FALSE(parser.Parse("(a 1)(b 2", list));
  EXPECT_TRUE(list.empty());
  ASSERT_TRUE(parser.Parse("(c 3)", list));
  EXPECT_EQ(Dump(list), "c{3}");
}

// The predicate's own bracket counts as one level, so Nested(3) is "(p ((x)))". The depth must be
// at least 1.
std::string Nested(int depth) {
  return "(p " + std::string(depth - 1, '(') + "x" + std::string(depth - 1, ')') + ")";
}

TEST(Parser, NestingIsBoundedByMaxDepth) {
  const Parser parser;
  PredicateList list;
  ASSERT_TRUE(parser.Parse(Nested(kMaxDepth), list));
  Predicate::Iterator it = list.begin()->begin();
  // Counting starts at 1 for the predicate itself and each descent adds a level. The loop ends at
  // the atom, where DescentList returns false and leaves the iterator in place.
  int depth = 1;
  while (DescentList(it)) ++depth;
  EXPECT_EQ(depth, kMaxDepth);
  EXPECT_EQ(it.atom(), "x");

  EXPECT_FALSE(parser.Parse(Nested(kMaxDepth + 1), list));
  EXPECT_TRUE(list.empty());
  // A million levels, once unclosed and once well-formed, must be turned down by the depth bound
  // and not by running out of stack.
  EXPECT_FALSE(parser.Parse(std::string(1000000, '('), list));
  EXPECT_FALSE(parser.Parse(Nested(1000000), list));
}

TEST(Parser, HugeAtomsAndManyPredicates) {
  const Parser parser;
  PredicateList list;
  const std::string huge(1 << 20, 'z');
  ASSERT_TRUE(parser.Parse("(n " + huge + ")", list));
  std::string value;
  EXPECT_TRUE(GetValue(list.begin()->begin(), value));
  EXPECT_EQ(value, huge);

  std::string many;
  for (int i = 0; i < 20000; ++i) many += "(p (v " + std::to_string(i) + "))";
  ASSERT_TRUE(parser.Parse(many, list));
  ASSERT_EQ(list.size(), 20000u);
  int i = 0;
  for (const Predicate& predicate : list) {
    // The start value -1 matches no expected number, so a read that stored nothing would be
    // noticed.
    int v = -1;
    ASSERT_TRUE(GetValue(predicate.begin(), "v", v));
    ASSERT_EQ(v, i++);
  }
}

// The predicates point into the list's node array; it must stay valid when a bigger message
// makes the array grow, and a copy must not point into its original.
TEST(Parser, PredicatesStayValidAcrossGrowthAndCopies) {
  const Parser parser;
  PredicateList list;
  ASSERT_TRUE(parser.Parse("(a 1)", list));
  std::string big;
  for (int i = 0; i < 500; ++i) big += "(q (x 1) (y 2) (z 3))";
  big += "(last (w 42))";
  // The list was sized by a one-predicate message, so these 501 predicates force its array to
  // grow. The last one is read because it was added after the growth.
  ASSERT_TRUE(parser.Parse(big, list));
  int w = 0;
  EXPECT_TRUE(GetValue((list.end() - 1)->begin(), "w", w));
  EXPECT_EQ(w, 42);

  PredicateList copy = list;
  // Parsing into the original again overwrites its nodes. A copy that still pointed there would
  // read 7 and not 42.
  ASSERT_TRUE(parser.Parse("(other (w 7))", list));
  EXPECT_EQ(copy.size(), 501u);
  EXPECT_TRUE(GetValue((copy.end() - 1)->begin(), "w", w));
  EXPECT_EQ(w, 42);
  // Assignment over a longer list has to drop the old 501 predicates and point at its own nodes
  // too.
  copy = list;
  EXPECT_EQ(Dump(copy), "other{(w 7)}");
}

TEST(Parser, WarmReparseDoesNotAllocate) {
  const std::vector<std::string> messages = ReadServerMessages();
  ASSERT_EQ(messages.size(), 600u);
  const Parser parser;
  PredicateList list;
  // The first pass lets the list grow to the largest message. The second pass then has room for
  // each of them, so any allocation counted is one made per message.
  for (const std::string& message : messages) ASSERT_TRUE(parser.Parse(message, list));

  const long before = AllocationCount();
  for (const std::string& message : messages) {
    parser.Parse(message, list);
    // The results go into a float and a string_view, which need no heap. A std::string here could
    // allocate by itself and spoil the count.
    float angle;
    std::string_view name;
    for (const Predicate& predicate : list) {
      GetValue(predicate.begin(), "n", name);
      GetValue(predicate.begin(), "ax", angle);
    }
  }
  EXPECT_EQ(AllocationCount() - before, 0);
}

TEST(Parser, ReadsARealServerMessage) {
  const std::vector<std::string> messages = ReadServerMessages();
  ASSERT_EQ(messages.size(), 600u);
  const Parser parser;
  PredicateList list;
  for (const std::string& message : messages) {
    ASSERT_TRUE(parser.Parse(message, list)) << message;
    ASSERT_EQ(list.begin()->name, "time");
    int hinge_joints = 0;
    for (const Predicate& predicate : list) hinge_joints += predicate.name == "HJ";
    EXPECT_EQ(hinge_joints, 22);
  }

  // The first message: time, GS, GYR, ACC, two HJ, See, then the other twenty HJ.
  ASSERT_TRUE(parser.Parse(messages[0], list));
  // Four predicates, two HJ, See and twenty more HJ make 27. The steps below rely on this order.
  ASSERT_EQ(list.size(), 27u);
  auto predicate = list.begin();
  float now = 0;
  EXPECT_TRUE(GetValue(predicate->begin(), "now", now));
  EXPECT_FLOAT_EQ(now, 0.10f);
  ++predicate;
  std::string mode;
  EXPECT_TRUE(GetValue(predicate->begin(), "pm", mode));
  EXPECT_EQ(mode, "BeforeKickOff");
  // From GS at index 1 this moves to index 5, the second of the two HJ that stand before See.
  predicate += 4;
  std::string joint;
  EXPECT_TRUE(GetValue(predicate->begin(), "n", joint));
  EXPECT_EQ(joint, "hj2");
  ++predicate;
  ASSERT_EQ(predicate->name, "See");
  Vector3f ball;
  bool ball_seen = false;
  int lines = 0;
  for (Predicate::Iterator it = predicate->begin(); it != it.end(); ++it) {
    // A copy goes into the object, and AdvanceValue reads its id and steps past it. The search for
    // "pol" then starts at what follows the id.
    Predicate::Iterator object = it;
    std::string_view id;
    ASSERT_TRUE(DescentList(object));
    ASSERT_TRUE(AdvanceValue(object, id));
    if (id == "B") ball_seen = GetValue(object, "pol", ball);
    lines += id == "L";
  }
  EXPECT_TRUE(ball_seen);
  EXPECT_FLOAT_EQ(ball.x, 1.89f);
  EXPECT_FLOAT_EQ(ball.y, 0.07f);
  EXPECT_FLOAT_EQ(ball.z, -58.18f);
  EXPECT_EQ(lines, 9);
}

// Reads every element as every type, as a careless dispatcher might.
void ReadEverything(const PredicateList& list) {
  std::string text;
  int i;
  float f;
  double d;
  Vector3f v;
  for (const Predicate& predicate : list) {
    for (Predicate::Iterator it = predicate.begin(); !it.at_end(); ++it) {
      GetValue(it, text);
      GetValue(it, i);
      GetValue(it, f);
      GetValue(it, d);
      GetValue(it, v);
      GetValue(it, "n", text);
      Predicate::Iterator inner = it;
      while (DescentList(inner)) AdvanceValue(inner, v);
    }
  }
}

TEST(Parser, RandomInputNeverBreaksIt) {
  const Parser parser;
  PredicateList list;
  // The seed is fixed and the raw output is used with %, so each run on any platform gets the same
  // messages and a failure can be repeated.
  std::mt19937 random(20240611);
  // Brackets fill 4 of the 13 places, so that a fair share of the messages nest or even parse.
  const char kAlphabet[] = "()() ab1.-e\t\n";
  for (int round = 0; round < 20000; ++round) {
    // Lengths run from 0 to 119, so empty messages occur too.
    std::string message(random() % 120, ' ');
    for (char& c : message) {
      // About one character in eight is an arbitrary byte, and the rest come from the alphabet
      // without its closing zero.
      c = random() % 8 == 0 ? static_cast<char>(random() % 256)
                            : kAlphabet[random() % (sizeof(kAlphabet) - 1)];
    }
    if (!parser.Parse(message, list)) {
      ASSERT_TRUE(list.empty());
      continue;
    }
    ReadEverything(list);
  }

  // Real messages with a few bytes changed, dropped or inserted.
  const std::vector<std::string> messages = ReadServerMessages();
  ASSERT_FALSE(messages.empty());
  for (int round = 0; round < 3000; ++round) {
    std::string message = messages[random() % messages.size()];
    // One to four edits are made. Each erases at most one byte, and a recorded message is far
    // longer than that, so the size used as a divisor below does not reach zero.
    for (int edit = random() % 4 + 1; edit > 0; --edit) {
      const size_t at = random() % message.size();
      const char c = "() x0"[random() % 5];
      switch (random() % 3) {
        case 0:
          message[at] = c;
          break;
        case 1:
          message.erase(at, 1);
          break;
        default:
          message.insert(at, 1, c);
      }
    }
    // Either outcome is fine for an altered message. If it parses, reading everything in it must
    // work.
    if (parser.Parse(message, list)) ReadEverything(list);
  }
}

}  // namespace
}  // namespace sexp
