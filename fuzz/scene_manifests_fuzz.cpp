// Reading a scene folder's manifest ("scene.yaml"), which anything on the disk may have written.
// Whatever the text, a read either fails with FormatError (not YAML, a key twice, too deep or too
// large once its aliases are expanded) or JsonReadError (not the manifest's map), or gives a
// manifest whose written text reads back to an equal one; the same text converted as a whole
// document fails only with FormatError.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "app/data_models/common/scene_file.h"
#include "app/utils/instant.h"
#include "app/utils/yaml_map_converter.h"

namespace {

[[noreturn]] void manifestFuzzFault(const std::string& what) {
  std::fprintf(stderr, "manifest: %s\n", what.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const vorlane::SceneFile read = vorlane::SceneFile::fromYaml(text);
    const std::string written = read.toYaml();
    const vorlane::SceneFile back = vorlane::SceneFile::fromYaml(written);
    if (!(back == read)) manifestFuzzFault("read back unequal: " + written);
    if (back.toYaml() != written) manifestFuzzFault("written again differently: " + written);
  } catch (const vorlane::FormatError&) {
  } catch (const vorlane::JsonReadError& e) {
    if (e.typeName() != "SceneFile") manifestFuzzFault("failure named " + e.typeName());
  } catch (const std::exception& e) {
    manifestFuzzFault(std::string("failure of another kind: ") + e.what());
  }
  try {
    (void)vorlane::YamlMapConverter::convertNode(vorlane::YamlMapConverter::parse(text));
  } catch (const vorlane::FormatError&) {
  } catch (const std::exception& e) {
    manifestFuzzFault(std::string("document failure of another kind: ") + e.what());
  }
  return 0;
}
