/*
 * Keeps the handlers in a fixed array used as a stack: registering pushes, running pops until none
 * is left.
 */
#include "driver/exit_handlers.h"

#include "errors/error_report.h"
#include "platform/state_reset.h"

namespace {
void (*handlers[MAX_EXIT_HANDLERS])();
int handler_count = 0;
}  // namespace

bool register_exit_handler(void (*handler)()) {
    if (handler_count >= MAX_EXIT_HANDLERS) return false;
    handlers[handler_count++] = handler;
    return true;
}

int run_exit_handlers() {
    int status = -1;
    while (handler_count > 0) {
        // The count drops before the call, so a handler that throws is not called again.
        void (*handler)() = handlers[--handler_count];
        try {
            handler();
        } catch (const ProgramExit& e) {
            // The first non-negative status stays: endings with 2, then 1, return 2.
            if (status < 0) status = e.status;
        }
    }
    return status;
}

void reset_exit_handlers() { handler_count = 0; }
static const StateReset state_reset{"exit handlers", ResetStage::driver, reset_exit_handlers};
