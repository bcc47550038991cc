#pragma once

namespace vorlane {

// The delta-applying program's entry point, called in-process like HdiffZBindings.
class HpatchZBindings {
 public:
  int main(int argc, char** argv) const;
};

}  // namespace vorlane
