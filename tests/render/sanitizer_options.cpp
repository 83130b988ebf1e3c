// Mesa's software GL (llvmpipe, loaded and unloaded at run time) and OpenAL leave allocations
// behind at exit that LeakSanitizer cannot attribute to a module; a leak check in this binary
// would only ever report the drivers. Address and undefined-behaviour checks stay on.
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_options() {
    return "detect_leaks=0";
}
