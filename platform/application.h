// The application's error handler: the one place where an error that no
// caller can handle (one raised while a view reads a dataset, or inside a
// window's event handler) is shown to the user. The window installs a
// handler that shows a message box; without one the error's text goes to
// standard error.
#pragma once

#include <exception>
#include <functional>

namespace qv {

using ExceptionHandler = std::function<void(std::exception_ptr)>;

// Installs `handler` (an empty one restores the default) and returns the
// handler it replaces.
ExceptionHandler SetExceptionHandler(ExceptionHandler handler);

// Hands `error` to the installed handler. Called inside a catch block
// without an argument it hands on the error being handled.
void HandleException(std::exception_ptr error = std::current_exception());

}  // namespace qv
