/*
 * Covers the values that describe a file download: its kind, the request, the file in progress and
 * the ways it can fail. A request carries the kind and a signed address; a downloading file wraps
 * a request and adds progress and paths. Text forms are compared in full, because they must show
 * enough to identify a download while leaving out the signed part of its address. A failure is a
 * value that can be compared and also thrown.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "app/data_models/common/downloading_file.h"
#include "app/data_models/common/file_download_failure.h"
#include "app/data_models/common/file_download_request.h"
#include "app/data_models/common/file_download_type.h"

using namespace vorlane;

namespace {

// Gives each test an equal request, apart from the unpack path where one is passed. The query of
// the address holds the words "secret" and "key" so that a test can search a text form for them.
FileDownloadRequest request(std::optional<std::string> extract = std::nullopt) {
  return FileDownloadRequest{.checksum = "kAFQmDzST7DWlj99KOF/cg==",
                             .fileType = FileDownloadType::zip(),
                             .url = "https://cdn.example.com/f.zip?X-Amz-Signature=secret&X-Amz-Credential=key",
                             .urlExpiresAt = Instant::fromCivil(2024, 5, 1, 10, 20, 30),
                             .extractZipPath = std::move(extract)};
}

}  // namespace

TEST(FileDownloadType, ExtensionsAndTextFormsOfEveryKind) {
  struct Case {
    FileDownloadType type;
    const char* extension;
    const char* text;
  };
  // Most extensions are the kind's name after a dot, but the compressed and delta archives use an
  // underscore: ".tar_zst" and ".tar_delta", with no second dot.
  const Case cases[] = {
      {FileDownloadType::blend(), ".blend", "FileDownloadType.blend()"},
      {FileDownloadType::hdr(), ".hdr", "FileDownloadType.hdr()"},
      {FileDownloadType::glb(), ".glb", "FileDownloadType.glb()"},
      {FileDownloadType::mp4(), ".mp4", "FileDownloadType.mp4()"},
      {FileDownloadType::wav(), ".wav", "FileDownloadType.wav()"},
      {FileDownloadType::jpg(), ".jpg", "FileDownloadType.jpg()"},
      {FileDownloadType::json(), ".json", "FileDownloadType.json()"},
      {FileDownloadType::png(), ".png", "FileDownloadType.png()"},
      {FileDownloadType::exr(), ".exr", "FileDownloadType.exr()"},
      {FileDownloadType::tar(), ".tar", "FileDownloadType.tar()"},
      {FileDownloadType::tarZst(), ".tar_zst", "FileDownloadType.tarZst()"},
      {FileDownloadType::tarDelta(), ".tar_delta", "FileDownloadType.tarDelta()"},
      {FileDownloadType::zip(), ".zip", "FileDownloadType.zip()"},
      {FileDownloadType::mov(), ".mov", "FileDownloadType.mov()"},
      {FileDownloadType::m3u8(), ".m3u8", "FileDownloadType.m3u8()"},
  };
  std::unordered_set<FileDownloadType> distinct;
  for (const auto& c : cases) {
    EXPECT_EQ(getExtension(c.type), c.extension);
    EXPECT_EQ(c.type.toString(), c.text);
    distinct.insert(c.type);
  }
  // The set drops duplicates by hash and equality, so 15 entries for 15 rows prove that no two
  // kinds compare equal.
  EXPECT_EQ(distinct.size(), 15u);
  // The factory's name and the type behind it can differ: `hdr` holds the Hdri type and `tarZst`
  // the TarZstDelta type, which matters to code that asks for a kind by its type.
  EXPECT_TRUE(FileDownloadType::hdr().is<FileDownloadTypeHdri>());
  EXPECT_TRUE(FileDownloadType::tarZst().is<FileDownloadTypeTarZstDelta>());
  EXPECT_EQ(FileDownloadType::tar(), FileDownloadType::tar());
  EXPECT_NE(FileDownloadType::tar(), FileDownloadType::tarDelta());
}

TEST(FileDownloadRequest, EqualityCoversEveryField) {
  EXPECT_EQ(request(), request());
  EXPECT_NE(request(), request("/tmp/unpacked"));
  EXPECT_EQ(std::hash<FileDownloadRequest>()(request("/x")), std::hash<FileDownloadRequest>()(request("/x")));
  auto later = request();
  // Moves the expiry by a single step of Duration, to show that even the smallest difference
  // counts in equality.
  later.urlExpiresAt = later.urlExpiresAt + Duration(1);
  EXPECT_NE(request(), later);
}

TEST(FileDownloadRequest, TextFormHidesTheSignedQuery) {
  // The address is cut at its question mark and an ellipsis stands for the query. The checksum,
  // the expiry and the unpack path are shown in full.
  EXPECT_EQ(
      request("/tmp/u").toString(),
      "FileDownloadRequest(checksum: kAFQmDzST7DWlj99KOF/cg==, fileType: FileDownloadType.zip(), "
      "url: https://cdn.example.com/f.zip?\u2026, urlExpiresAt: 2024-05-01 10:20:30.000Z, extractZipPath: /tmp/u)");
  // The file's text form includes that of its request, so the query must stay hidden there too.
  const DownloadingFile file{
      .request = request(), .progress = 0.5, .filePath = "/deps/a.zip", .downloadFilePath = "/tmp/d"};
  EXPECT_EQ(file.toString().find("secret"), std::string::npos);
  EXPECT_EQ(file.toString().find("key"), std::string::npos);
}

TEST(DownloadingFile, CopyWithProgressKeepsTheRest) {
  const DownloadingFile file{.request = request("/x"),
                             .progress = 0,
                             .filePath = "/deps/a.zip",
                             .downloadFilePath = "/tmp/downloads/u",
                             .extractZipPath = "/x"};
  // A field that is not named in the argument keeps its old value, so the new file differs from
  // the old one in progress alone.
  const DownloadingFile moved = file.copyWith({.progress = 0.25});
  EXPECT_NE(moved, file);
  EXPECT_DOUBLE_EQ(moved.progress, 0.25);
  EXPECT_EQ(moved.request, file.request);
  EXPECT_EQ(moved.filePath, file.filePath);
  EXPECT_EQ(moved.downloadFilePath, file.downloadFilePath);
  EXPECT_EQ(moved.extractZipPath, file.extractZipPath);
  // Setting the progress back to 0 gives a file equal to the first, which shows that the copy
  // changed nothing else.
  EXPECT_EQ(moved.copyWith({.progress = 0.0}), file);
  // An empty optional given for the unpack path clears it, whereas leaving the field out, as
  // above, keeps "/x". The two cases must stay distinct, or a path could not be removed.
  EXPECT_FALSE(file.copyWith({.extractZipPath = std::optional<std::string>()}).extractZipPath);
  EXPECT_EQ(moved.toString(),
            "DownloadingFile(request: " + file.request.toString() +
                ", progress: 0.25, filePath: /deps/a.zip, downloadFilePath: /tmp/downloads/u, extractZipPath: /x)");
}

TEST(FileDownloadFailure, VariantsTextFormsAndCatching) {
  const auto none = FileDownloadFailure::downloadFailure("No files to download for batch export");
  EXPECT_EQ(none.toString(), "FileDownloadFailure.downloadFailure(message: No files to download for batch export)");
  EXPECT_EQ(none.variantType(), "DownloadFaiureFileDownloadFailure");
  EXPECT_EQ(FileDownloadFailure::unknown("x").toString(), "FileDownloadFailure.unknown(message: x)");
  EXPECT_EQ(FileDownloadFailure::checksumMismatch("a != b").toString(),
            "FileDownloadFailure.checksumMismatch(message: a != b)");
  EXPECT_EQ(FileDownloadFailure::unknown("x"), FileDownloadFailure::unknown("x"));
  // The message is the same on both sides, so the variant alone makes them unequal.
  EXPECT_FALSE(FileDownloadFailure::unknown("x") == FileDownloadFailure::downloadFailure("x"));
  try {
    throw FileDownloadFailure::checksumMismatch("m");
  } catch (const FileDownloadFailure& f) {
    // The variant survives being thrown, so a handler can choose by kind. `what` gives the bare
    // message, without the variant name that `toString` puts around it.
    EXPECT_EQ(f.kind(), FileDownloadFailure::Kind::checksumMismatch);
    EXPECT_STREQ(f.what(), "m");
  }
}
