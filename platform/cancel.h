// Asking a run to stop. A signal handler (the runner's Ctrl+C) sets the
// request; the engine looks at it where it reads table files and between
// statements, and raises CancelledError, which a statement meets as any
// failed read: a change leaves its table as it was. Nothing sets the
// request unless a program asks for it, and a look costs one load.
#pragma once

#include <atomic>

#include "platform/errors.h"

namespace qv {

// The run was asked to stop.
class CancelledError : public InOutError {
 public:
  CancelledError() : InOutError("Run interrupted") {}
};

namespace cancel_detail {
inline std::atomic<bool> requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
}  // namespace cancel_detail

// Safe to call from a signal handler.
inline void RequestCancel() noexcept {
  cancel_detail::requested.store(true, std::memory_order_relaxed);
}
inline void ClearCancel() noexcept {
  cancel_detail::requested.store(false, std::memory_order_relaxed);
}
inline bool CancelRequested() noexcept {
  return cancel_detail::requested.load(std::memory_order_relaxed);
}
// Raises CancelledError when a stop has been asked for.
inline void CheckCancel() {
  if (CancelRequested()) throw CancelledError();
}

}  // namespace qv
