#include <array>

#include "sexp/predicate.h"

namespace sexp {
namespace {

enum CharClass : unsigned char { kAtomChar, kSpace, kOpen, kClose };

constexpr std::array<CharClass, 256> MakeCharClasses() {
  std::array<CharClass, 256> classes{};
  for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'}) classes[c] = kSpace;
  classes['('] = kOpen;
  classes[')'] = kClose;
  return classes;
}

constexpr std::array<CharClass, 256> kCharClasses = MakeCharClasses();

CharClass ClassOf(char c) {
  return kCharClasses[static_cast<unsigned char>(c)];
}

// Builds the flat node array of one message. Node 0 is a list holding the predicates; lists
// under construction are kept on a fixed stack (their node index and the index of their last
// element so far), so no input can make the parser recurse or read past the text.
class NodeBuilder {
 public:
  explicit NodeBuilder(std::vector<Node>& nodes) : nodes_(nodes) {
    nodes_.emplace_back().is_list = true;
    open_[0] = {0, -1};
  }

  // The whole text; false when it is not a sequence of well-formed predicates.
  bool Build(std::string_view text) {
    const char* const end = text.data() + text.size();
    for (const char* p = text.data(); p != end;) {
      switch (ClassOf(*p)) {
        case kSpace:
          ++p;
          break;
        case kOpen:
          if (!Open()) return false;
          ++p;
          break;
        case kClose:
          if (!Close()) return false;
          ++p;
          break;
        case kAtomChar: {
          if (depth_ == 0) return false;
          const char* atom_end = p + 1;
          while (atom_end != end && ClassOf(*atom_end) == kAtomChar) ++atom_end;
          Append().atom = std::string_view(p, static_cast<size_t>(atom_end - p));
          p = atom_end;
          break;
        }
      }
    }
    return depth_ == 0 && nodes_[0].child >= 0;
  }

  // Index of the first top-level list; the top-level lists are chained through `next`.
  int32_t first_predicate() const { return nodes_[0].child; }

 private:
  struct OpenList {
    int32_t node;
    int32_t last_element;
  };

  // A new node, linked behind the last element of the innermost open list.
  Node& Append() {
    const auto index = static_cast<int32_t>(nodes_.size());
    OpenList& list = open_[depth_];
    int32_t& link =
        list.last_element >= 0 ? nodes_[list.last_element].next : nodes_[list.node].child;
    link = index;
    list.last_element = index;
    return nodes_.emplace_back();
  }

  bool Open() {
    if (depth_ == kMaxDepth) return false;
    const auto index = static_cast<int32_t>(nodes_.size());
    Append().is_list = true;
    open_[++depth_] = {index, -1};
    return true;
  }

  bool Close() {
    if (depth_ == 0) return false;
    if (depth_-- > 1) return true;
    // A predicate needs a name: its first element must be an atom.
    const Node& predicate = nodes_[open_[1].node];
    return predicate.child >= 0 && !nodes_[predicate.child].is_list;
  }

  std::vector<Node>& nodes_;
  std::array<OpenList, kMaxDepth + 1> open_{};  // open_[0] is node 0, open_[depth_] innermost
  int depth_ = 0;
};

}  // namespace

bool Parser::Parse(std::string_view message, PredicateList& out) const {
  out.predicates_.clear();
  out.nodes_.clear();
  out.text_.assign(message.data(), message.size());

  NodeBuilder builder(out.nodes_);
  if (!builder.Build(out.text_)) {
    out.nodes_.clear();
    out.text_.clear();
    return false;
  }
  // Only now is the node array final, so the predicates' pointer into it stays valid.
  const Node* nodes = out.nodes_.data();
  for (int32_t list = builder.first_predicate(); list >= 0; list = nodes[list].next) {
    const Node& name = nodes[nodes[list].child];
    out.predicates_.emplace_back(name.atom, nodes, name.next);
  }
  return true;
}

PredicateList::PredicateList(const PredicateList& other) {
  *this = other;
}

PredicateList& PredicateList::operator=(const PredicateList& other) {
  if (this == &other) return *this;
  if (other.empty()) {
    predicates_.clear();
    nodes_.clear();
    text_.clear();
  } else {
    Parser().Parse(other.text_, *this);
  }
  return *this;
}

}  // namespace sexp
