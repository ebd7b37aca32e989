#include "platform/fault_injection.h"

#include <array>

namespace qv::fault {

namespace internal {
bool g_active = false;
}  // namespace internal

namespace {

struct State {
  bool counting = false;
  int64_t count = 0;
  std::array<int64_t, kOpKinds> per_op{};
  int64_t fail_at = 0;  // 0: no operation picked by position
  bool sticky = false;
  bool every_of_kind = false;
  Op kind = Op::kOpen;
  int error = 0;
  int64_t failed = 0;
  Op first_failed = Op::kOpen;
};

State& Current() {
  static State state;
  return state;
}

// The errno a real call of each kind most often fails with. A delete never
// fails with ENOENT here: the layer takes that as "already gone".
int UsualError(Op op) {
  switch (op) {
    case Op::kOpen:
    case Op::kRename:
    case Op::kLink:
    case Op::kDelete:
      return EACCES;
    case Op::kWrite:
      return ENOSPC;
    default:
      return EIO;
  }
}

void Reset() {
  State& s = Current();
  s = State{};
  s.counting = true;
  internal::g_active = true;
}

}  // namespace

const char* OpName(Op op) {
  static const char* const kNames[kOpKinds] = {"open", "read",   "write", "close",
                                               "sync", "rename", "link",  "delete",
                                               "stat", "list"};
  return kNames[static_cast<int>(op)];
}

bool internal::Trip(Op op) {
  State& s = Current();
  if (!s.counting) return false;
  ++s.count;
  ++s.per_op[static_cast<int>(op)];
  bool fail = false;
  if (s.every_of_kind)
    fail = op == s.kind;
  else if (s.fail_at > 0)
    fail = s.count == s.fail_at || (s.sticky && s.count > s.fail_at);
  if (!fail) return false;
  if (s.failed++ == 0) s.first_failed = op;
  errno = s.error ? s.error : UsualError(op);
  return true;
}

void StartCounting() {
  Reset();
}

void FailAt(int64_t k, bool sticky, int error) {
  Reset();
  State& s = Current();
  s.fail_at = k;
  s.sticky = sticky;
  s.error = error;
}

void FailEvery(Op op, int error) {
  Reset();
  State& s = Current();
  s.every_of_kind = true;
  s.kind = op;
  s.error = error;
}

void Stop() {
  Current().counting = false;
  internal::g_active = false;
}

int64_t Count() {
  return Current().count;
}
int64_t Count(Op op) {
  return Current().per_op[static_cast<int>(op)];
}
int64_t Failed() {
  return Current().failed;
}
Op FirstFailed() {
  return Current().first_failed;
}

}  // namespace qv::fault
