/*
 * Holds one process-wide error handler and passes exceptions to it, or prints their text to
 * standard error while none is installed.
 */
#include "platform/application.h"

#include <iostream>
#include <utility>

namespace qv {
namespace {

ExceptionHandler& InstalledHandler() {
  // Built on first use, so it is ready even for calls made during static initialization.
  static ExceptionHandler handler;
  return handler;
}

void DefaultHandler(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
  } catch (...) {
    std::cerr << "Unknown error\n";
  }
}

}  // namespace

ExceptionHandler SetExceptionHandler(ExceptionHandler handler) {
  return std::exchange(InstalledHandler(), std::move(handler));
}

void HandleException(std::exception_ptr error) {
  if (!error) return;
  if (InstalledHandler()) {
    InstalledHandler()(error);
  } else {
    DefaultHandler(error);
  }
}

}  // namespace qv
