// S-expression messages as lists of predicates.
//
// A message such as "(time (now 1.5))(HJ (n hj1) (ax 12.5))" is parsed into the ordered list of
// its top-level expressions. Each is a Predicate: a name (the first atom) and a parameter list of
// elements, each an atom or a nested list. Values are read by name with FindParameter, GetValue,
// AdvanceValue and DescentList. Nothing here knows about robots.
//
// The parse result lives in a PredicateList that owns a copy of the text and a flat node array;
// both keep their capacity, so re-parsing into the same list does not allocate once it is warm.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace sexp {

// Three numbers in a row, read as one value.
struct Vector3f {
  float x = 0, y = 0, z = 0;
};

// One element of a parsed message: an atom (text) or a list (its first child).
struct Node {
  std::string_view atom;  // the atom's text; empty for a list
  int32_t child = -1;     // list: index of its first element, -1 when empty
  int32_t next = -1;      // index of the following element of the same list, -1 at its end
  bool is_list = false;
};

class PredicateList;

class Predicate {
 public:
  // Walks the elements of one list. Copyable and cheap; stands on one element or at the end.
  class Iterator {
   public:
    explicit Iterator(const Predicate& predicate)
        : nodes_(predicate.nodes_), index_(predicate.first_parameter_) {}
    Iterator(const Node* nodes, int32_t index) : nodes_(nodes), index_(index) {}

    Iterator& operator++() {
      if (index_ >= 0) index_ = nodes_[index_].next;
      return *this;
    }
    bool operator==(const Iterator& other) const { return index_ == other.index_; }
    bool operator!=(const Iterator& other) const { return index_ != other.index_; }
    // The position behind the last element of any list.
    Iterator end() const { return Iterator(nodes_, -1); }

    bool at_end() const { return index_ < 0; }
    bool is_list() const { return !at_end() && nodes_[index_].is_list; }
    bool is_atom() const { return !at_end() && !nodes_[index_].is_list; }
    // The atom's text; empty at the end or on a list.
    std::string_view atom() const { return is_atom() ? nodes_[index_].atom : std::string_view(); }

    const Node* nodes() const { return nodes_; }
    int32_t index() const { return index_; }

   private:
    const Node* nodes_;
    int32_t index_;
  };

  Predicate(std::string_view name, const Node* nodes, int32_t first_parameter)
      : name(name), nodes_(nodes), first_parameter_(first_parameter) {}

  Iterator begin() const { return Iterator(nodes_, first_parameter_); }
  Iterator end() const { return Iterator(nodes_, -1); }

  std::string_view name;

 private:
  const Node* nodes_;
  int32_t first_parameter_;
};

// The ordered top-level predicates of one message.
class PredicateList {
 public:
  using const_iterator = std::vector<Predicate>::const_iterator;

  const_iterator begin() const { return predicates_.begin(); }
  const_iterator end() const { return predicates_.end(); }
  size_t size() const { return predicates_.size(); }
  bool empty() const { return predicates_.empty(); }

  PredicateList() = default;
  // The predicates point into the list's own text and nodes, so a copy is parsed afresh from the
  // copied text rather than copied member by member.
  PredicateList(const PredicateList& other);
  PredicateList& operator=(const PredicateList& other);

 private:
  friend class Parser;
  std::string text_;
  std::vector<Node> nodes_;
  std::vector<Predicate> predicates_;
};

// Deepest nesting a message may have; deeper messages are refused.
constexpr int kMaxDepth = 64;

class Parser {
 public:
  // Parses one message into `out`. Returns false (and leaves `out` empty) when the message is not
  // well formed: unbalanced parentheses, nothing but white space, an atom or an empty list at top
  // level, a top-level list that does not start with a name, or nesting deeper than kMaxDepth.
  bool Parse(std::string_view message, PredicateList& out) const;
};

// Finds, from `it` on in its list, a nested list whose first element is the atom `name`; on
// success `it` stands on that list's first value (the element after the name).
bool FindParameter(Predicate::Iterator& it, std::string_view name);

// If `it` stands on a nested list, moves it onto that list's first element (onto the end when the
// list is empty).
bool DescentList(Predicate::Iterator& it);

// Reading values. Numbers are strict: the whole atom must be the number ("12x" is not a float),
// "nan" and "inf" are refused, and so is a value out of the type's range. A Vector3f reads three
// atoms in a row. On failure `value` is left as it was. A string_view read is valid until the list
// is parsed into again.
bool GetValue(const Predicate::Iterator& it, std::string& value);
bool GetValue(const Predicate::Iterator& it, std::string_view& value);
bool GetValue(const Predicate::Iterator& it, int& value);
bool GetValue(const Predicate::Iterator& it, float& value);
bool GetValue(const Predicate::Iterator& it, double& value);
bool GetValue(const Predicate::Iterator& it, Vector3f& value);

// As GetValue at `it`, and on success moves `it` behind the value read.
template <class T>
bool AdvanceValue(Predicate::Iterator& it, T& value) {
  if (!GetValue(it, value)) return false;
  constexpr int kAtomsRead = std::is_same_v<T, Vector3f> ? 3 : 1;
  for (int i = 0; i < kAtomsRead; ++i) ++it;
  return true;
}

// As FindParameter on a copy of `it`, then GetValue at the found position; `it` does not move.
template <class T>
bool GetValue(const Predicate::Iterator& it, std::string_view name, T& value) {
  Predicate::Iterator found = it;
  return FindParameter(found, name) && GetValue(found, value);
}

// As the named GetValue, but `it` itself moves and then stands behind the value read.
template <class T>
bool AdvanceValue(Predicate::Iterator& it, std::string_view name, T& value) {
  Predicate::Iterator found = it;
  if (!FindParameter(found, name) || !AdvanceValue(found, value)) return false;
  it = found;
  return true;
}

}  // namespace sexp
