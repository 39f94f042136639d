// Names for the naming check's own test: each kind once in the project's style and once in
// the system's documented spelling (listed in tools/naming/fixed_names.txt). The test adds a
// wrong one to a copy of this file.
struct ScopeReading {
    int lastValue = 0;
    int readValue() const { return lastValue; }
};

int ONCTRLRCV(int RA) {
    return RA;
}
