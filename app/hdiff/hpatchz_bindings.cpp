/*
 * Forwards the arguments to hpatchz and returns its exit code unchanged.
 */
#include "app/hdiff/hpatchz_bindings.h"

#include "app/hdiff/hpatchz.h"

namespace vorlane {

int HpatchZBindings::main(int argc, char** argv) const { return hdiff::hpatchz(argc, argv); }

}  // namespace vorlane
