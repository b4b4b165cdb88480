// The processing-cell tests' source of f64 samples, shared with the object tests that pull the
// slice cell through a real convertor.
#include "tests/proccell/support_proccell.cpp"
