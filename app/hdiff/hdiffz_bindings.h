#pragma once

namespace vorlane {

// The delta-making program's entry point. It is part of this library and called in-process, so
// no library is looked up on disk.
class HdiffZBindings {
 public:
  int main(int argc, char** argv) const;
};

}  // namespace vorlane
