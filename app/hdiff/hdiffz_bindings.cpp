/*
 * Forwards the arguments to hdiffz and returns its exit code unchanged.
 */
#include "app/hdiff/hdiffz_bindings.h"

#include "app/hdiff/hdiffz.h"

namespace vorlane {

int HdiffZBindings::main(int argc, char** argv) const { return hdiff::hdiffz(argc, argv); }

}  // namespace vorlane
