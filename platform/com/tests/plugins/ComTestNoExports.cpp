// A library that is no component server: it exports none of the entry points.
extern "C" int ComTestNothingHere() {
    return 0;
}
