/*
 * Models the kind as a closed set of empty structs, with the name and extension of each as
 * compile-time constants. The class at the end joins them in a FieldUnion, and getExtension and
 * kind() read from the alternative it holds, so neither needs a switch. The static functions build
 * the kinds.
 */
#pragma once

// The kind of a file fetched from the service's file storage; it gives the local file extension.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "app/utils/field_union.h"

namespace vorlane {

// The structs hold no data, so == is true for any two values of one struct; telling kinds apart is
// left to the union. A new kind needs a line below, a place in the FieldUnion list and a static
// function.
#define VORLANE_FILE_KIND(Type, kindName, ext)         \
  struct Type {                                        \
    static constexpr const char* kName = kindName;     \
    static constexpr std::string_view extension = ext; \
    bool operator==(const Type&) const = default;      \
  };
// Struct name, kind name and extension do not follow from one another: FileDownloadTypeHdri is
// "hdr", and FileDownloadTypeTarZstDelta is "tarZst" with ".tar_zst".
VORLANE_FILE_KIND(FileDownloadTypeBlend, "blend", ".blend")
VORLANE_FILE_KIND(FileDownloadTypeHdri, "hdr", ".hdr")
VORLANE_FILE_KIND(FileDownloadTypeGlb, "glb", ".glb")
VORLANE_FILE_KIND(FileDownloadTypeMp4, "mp4", ".mp4")
VORLANE_FILE_KIND(FileDownloadTypeWav, "wav", ".wav")
VORLANE_FILE_KIND(FileDownloadTypeJpg, "jpg", ".jpg")
VORLANE_FILE_KIND(FileDownloadTypeJson, "json", ".json")
VORLANE_FILE_KIND(FileDownloadTypePng, "png", ".png")
VORLANE_FILE_KIND(FileDownloadTypeExr, "exr", ".exr")
VORLANE_FILE_KIND(FileDownloadTypeTar, "tar", ".tar")
VORLANE_FILE_KIND(FileDownloadTypeTarZstDelta, "tarZst", ".tar_zst")
VORLANE_FILE_KIND(FileDownloadTypeTarDelta, "tarDelta", ".tar_delta")
VORLANE_FILE_KIND(FileDownloadTypeZip, "zip", ".zip")
VORLANE_FILE_KIND(FileDownloadTypeMov, "mov", ".mov")
VORLANE_FILE_KIND(FileDownloadTypeM3u8, "m3u8", ".m3u8")
#undef VORLANE_FILE_KIND

class FileDownloadType
    : public FieldUnion<FileDownloadType, FileDownloadTypeBlend, FileDownloadTypeHdri, FileDownloadTypeGlb,
                        FileDownloadTypeMp4, FileDownloadTypeWav, FileDownloadTypeJpg, FileDownloadTypeJson,
                        FileDownloadTypePng, FileDownloadTypeExr, FileDownloadTypeTar, FileDownloadTypeTarZstDelta,
                        FileDownloadTypeTarDelta, FileDownloadTypeZip, FileDownloadTypeMov, FileDownloadTypeM3u8> {
 public:
  static constexpr const char* kName = "FileDownloadType";
  using FieldUnion::FieldUnion;

  // The empty struct converts implicitly through the constructors inherited above, here and in the
  // functions below.
  static FileDownloadType blend() { return FileDownloadTypeBlend{}; }
  static FileDownloadType hdr() { return FileDownloadTypeHdri{}; }
  static FileDownloadType glb() { return FileDownloadTypeGlb{}; }
  static FileDownloadType mp4() { return FileDownloadTypeMp4{}; }
  static FileDownloadType wav() { return FileDownloadTypeWav{}; }
  static FileDownloadType jpg() { return FileDownloadTypeJpg{}; }
  static FileDownloadType json() { return FileDownloadTypeJson{}; }
  static FileDownloadType png() { return FileDownloadTypePng{}; }
  static FileDownloadType exr() { return FileDownloadTypeExr{}; }
  static FileDownloadType tar() { return FileDownloadTypeTar{}; }
  // Not to be mixed up with tarDelta, whose struct name also ends in Delta: that kind gives
  // ".tar_delta".
  static FileDownloadType tarZst() { return FileDownloadTypeTarZstDelta{}; }
  static FileDownloadType tarDelta() { return FileDownloadTypeTarDelta{}; }
  static FileDownloadType zip() { return FileDownloadTypeZip{}; }
  static FileDownloadType mov() { return FileDownloadTypeMov{}; }
  static FileDownloadType m3u8() { return FileDownloadTypeM3u8{}; }

  // "tarZst" for the kind tarZst.
  std::string_view kind() const { return variantName(); }
};

// The local file extension of a kind, always starting with ".".
std::string_view getExtension(const FileDownloadType& type);

}  // namespace vorlane

// Forwards to the union's own hash; the hash of FileDownloadRequest needs this specialization for
// its fileType.
template <>
struct std::hash<vorlane::FileDownloadType> {
  std::size_t operator()(const vorlane::FileDownloadType& t) const noexcept { return t.hash(); }
};
