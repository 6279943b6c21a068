// ThreadSanitizer suppressions for the libraries under Qt's fonts, which are
// not built with the sanitizer: their own atomics and Qt's futex-based
// font-database lock are invisible to it, so the lazy tables of fontconfig
// and HarfBuzz, filled by one thread under those locks and read by another,
// show up as races. Reports whose stacks do not pass through those
// libraries are never suppressed here. Compiled into the test executable so
// that every way of running it (ctest, by hand) uses them.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions() {
    return "race:libfontconfig.so\n"
           "race:libharfbuzz.so\n";
}
#endif
