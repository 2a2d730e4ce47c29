// The form model is never freed: the program keeps it to the end, and the
// tests build a fresh one for each case. Leak detection would report every
// earlier model, so it is off for the unit tests; the sanitizers' other
// checks stay on.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
