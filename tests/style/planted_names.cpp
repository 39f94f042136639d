// Names planted for the naming check's own test: each kind once in the project's style, once
// in the system's documented spelling (listed in tools/naming/fixed_names.txt), and, under
// PLANT_WRONG, once wrong.
struct ScopeReading {
    int lastValue = 0;
    int readValue() const { return lastValue; }
};

int ONCTRLRCV(int RA) {
    return RA;
}

#ifdef PLANT_WRONG
int PLANTED_NAME() {
    return 0;
}
#endif
