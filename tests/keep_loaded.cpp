// Preloaded into sanitizer runs only: turns dlclose into a no-op so that
// shared objects (Mesa's DRI driver in particular) stay mapped until exit.
// LeakSanitizer reports at exit; without this, the driver's allocations show
// up under "<unknown module>" and no suppression can name them.
extern "C" int dlclose(void * /*handle*/) {
    return 0;
}
