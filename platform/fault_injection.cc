#include "platform/fault_injection.h"

#include <array>
#include <iterator>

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
  std::array<int, kOpKinds> every_error{};  // errno per kind; 0: not failed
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
    case Op::kRenameNoReplace:
    case Op::kLink:
    case Op::kDelete:
      return EACCES;
    case Op::kAttributes:
      return EPERM;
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
  static const char* const kNames[] = {"open",
                                       "read",
                                       "write",
                                       "close",
                                       "sync",
                                       "rename",
                                       "rename without replacing",
                                       "link",
                                       "delete",
                                       "stat",
                                       "list",
                                       "write-back",
                                       "background flush",
                                       "change of mode or owner",
                                       "lock"};
  static_assert(std::size(kNames) == kOpKinds);
  return kNames[static_cast<int>(op)];
}

bool internal::Trip(Op op) {
  State& s = Current();
  if (!s.counting) return false;
  ++s.count;
  ++s.per_op[static_cast<int>(op)];
  int error = 0;
  if (s.every_of_kind)
    error = s.every_error[static_cast<int>(op)];
  else if (s.fail_at > 0 && (s.count == s.fail_at || (s.sticky && s.count > s.fail_at)))
    error = s.error ? s.error : UsualError(op);
  if (error == 0) return false;
  if (s.failed++ == 0) s.first_failed = op;
  errno = error;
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
  if (!internal::g_active || !Current().every_of_kind) Reset();
  State& s = Current();
  s.every_of_kind = true;
  s.every_error[static_cast<int>(op)] = error ? error : UsualError(op);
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
