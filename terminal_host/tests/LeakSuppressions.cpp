// The font configuration library keeps caches for the life of the process and
// never frees them; the leak check looks at our code, not at those.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
