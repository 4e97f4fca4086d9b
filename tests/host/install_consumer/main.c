/* Calls the library as a host does and checks a few answers; exits non-zero on any mismatch. */
#include <fennow/FennowModel.h>

#include <stdio.h>

/* Makes one fixed sequence of calls through the library's C header and turns the number of wrong
   answers into the exit code. The order matters, because the first three expectations hold only
   until setParams stores a species. A mismatch is printed and counted without stopping, so one run
   reports them all. */
static int failures = 0;

static void expectInt(const char* what, int32_t got, int32_t expected) {
  if (got != expected) {
    printf("%s: got %d, expected %d\n", what, (int)got, (int)expected);
    ++failures;
  }
}

static void expectDouble(const char* what, double got, double expected) {
  if (got != expected) {
    printf("%s: got %g, expected %g\n", what, got, expected);
    ++failures;
  }
}

static void expectNaN(const char* what, double got) {
  /* NaN is the one value that differs from itself, so equality here means a number came back. */
  if (got == got) {
    printf("%s: got %g, expected NaN\n", what, got);
    ++failures;
  }
}

int main(void) {
  expectInt("getStep at load", getStep(), 1);
  expectDouble("getSeries at load", getSeries(1, 0, 0), 0.0);
  expectDouble("getLength without a species", getLength(0), -1.0);

  /* Pike, licence density 5, one series of column 4. */
  setParams(5, 5.0, 0, 0, 2, 2, 2, 3, 0, 0, 0, 0, 0, 1, 1, 4, 0, 0, 0, 0, 0);
  setParam(6, 2);
  expectDouble("getLength(0)", getLength(0), 120.0);
  expectDouble("getLength(1)", getLength(1), 2.0);
  expectDouble("getLength(2)", getLength(2), 20.0);
  expectInt("getMaxDensity(0)", getMaxDensity(0), 3173);
  expectInt("getMaxDensity(3)", getMaxDensity(3), 0);
  /* The argument is a species code, so 1 answers for eel although pike is set. */
  expectInt("getAgeMaturation(1)", getAgeMaturation(1), 7);
  expectNaN("getSeries outside the store", getSeries(0, 0, 21));

  if (failures == 0) printf("consumer: all calls answered as expected\n");
  return failures == 0 ? 0 : 1;
}
