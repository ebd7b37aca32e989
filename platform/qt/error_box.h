// The application's default error handler for the window: an error no
// caller can handle is shown in a modal message box with an OK button
// (object name "ErrorBox", the error's text as its text), and the program
// goes on. RunHandler runs a window's event handler so that an error raised
// inside it reaches that handler instead of the event loop.
//
// Tests close the box from a QTimer (QApplication::activeModalWidget()) or
// install a handler of their own with qv::SetExceptionHandler.
#pragma once

#include <exception>
#include <functional>
#include <string>

namespace qv {

// Installs ShowErrorBox as the application's error handler.
void InstallErrorBox();

// Shows the text of `error` in a modal message box and waits until it is
// closed.
void ShowErrorBox(std::exception_ptr error);

// The text the box shows for `error`.
std::string ErrorText(std::exception_ptr error);

// Runs `handler`; an error it raises goes to qv::HandleException.
void RunHandler(const std::function<void()>& handler);

}  // namespace qv
