/*
 * Swaps the process-wide SIGINT action on construction and puts the saved one back on destruction,
 * so nested handlers must end in reverse order.
 */
#include "app/cli/interrupts.h"

#include "platform/cancel.h"

namespace qv::app {
namespace {

void OnInterrupt(int) {
  RequestCancel();
}

}  // namespace

InterruptHandler::InterruptHandler(bool restart) {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = restart ? SA_RESTART : 0;
  installed_ = ::sigaction(SIGINT, &action, &previous_) == 0;
}

InterruptHandler::~InterruptHandler() {
  // After a failed install, previous_ holds no saved action to restore.
  if (installed_) ::sigaction(SIGINT, &previous_, nullptr);
}

}  // namespace qv::app
