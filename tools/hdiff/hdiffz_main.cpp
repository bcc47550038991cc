/*
 * Runs hdiffz on the command line; its result becomes the exit status.
 */
#include "app/hdiff/hdiffz.h"

int main(int argc, char** argv) { return vorlane::hdiff::hdiffz(argc, argv); }
