/*
 * Hands the arguments to hpatchz and exits with its result.
 */
#include "app/hdiff/hpatchz.h"

int main(int argc, char** argv) { return vorlane::hdiff::hpatchz(argc, argv); }
