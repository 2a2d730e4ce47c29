// The program's own end for an exception that nothing catches (a fault:
// every error is caught in main). It replaces the C++ runtime's verbose
// handler, which would link its symbol demangler, some 40 KiB that every
// start would map, into the program.
#include <cstdlib>
#include <unistd.h>

namespace __gnu_cxx {

void __verbose_terminate_handler() {
    static const char message[] = "zarvel: terminate called for an uncaught exception\n";
    ssize_t ignored = write(2, message, sizeof message - 1);
    (void)ignored;
    std::abort();
}

}  // namespace __gnu_cxx
