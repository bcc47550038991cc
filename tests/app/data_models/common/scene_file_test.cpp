/*
 * Checks the scene manifest in both directions: a SceneFile is written as YAML or JSON, and YAML
 * text is read back into an equal value. Two failure types are kept apart, with FormatError for
 * text that does not parse and JsonReadError for parsed text of the wrong shape. The round trips
 * tie the writer's quoting to the reader.
 */
#include <gtest/gtest.h>

#include "app/data_models/common/scene_file.h"
#include "app/utils/instant.h"

using namespace vorlane;

TEST(SceneFile, ManifestIsThreeQuotedLines) {
  const SceneFile file{.composableUid = "c1", .versionUid = "v1"};
  EXPECT_EQ(file.toYaml(), "composable_uid: \"c1\"\nversion_uid: \"v1\"\nversion: \"0.0.1\"");
  EXPECT_EQ(file.toJson().dump(), R"({"composable_uid":"c1","version_uid":"v1","version":"0.0.1"})");
  EXPECT_EQ(file.toString(), "SceneFile.v0_0_1(composableUid: c1, versionUid: v1, version: 0.0.1)");
  EXPECT_EQ(SceneFile::fromYaml(file.toYaml()), file);
}

TEST(SceneFile, ReadingAcceptsAnyVersionTextButRequiresAllKeys) {
  const SceneFile other = SceneFile::fromYaml("composable_uid: \"c1\"\nversion_uid: \"v1\"\nversion: \"9.9\"");
  // The version is kept as read and not compared with the default 0.0.1.
  EXPECT_EQ(other.version, "9.9");
  EXPECT_THROW(SceneFile::fromYaml("composable_uid: \"c1\"\nversion: \"0.0.1\""), JsonReadError);
  // An unquoted 5 is a number in YAML and is not converted to text.
  EXPECT_THROW(SceneFile::fromYaml("composable_uid: \"c1\"\nversion_uid: 5\nversion: \"0.0.1\""), JsonReadError);
  EXPECT_THROW(SceneFile::fromYaml("- a"), JsonReadError);
  EXPECT_THROW(SceneFile::fromYaml("composable_uid: [\""), FormatError);
}

TEST(SceneFile, ManifestWithAKeyTwiceFailsToParse) {
  // A repeat fails even when both values agree, as in the second text, and a quoted key counts as
  // the same key as its bare form.
  const char* manifests[] = {
      "composable_uid: \"c1\"\nversion_uid: \"v1\"\nversion: \"0.0.1\"\nversion_uid: \"v2\"",
      "composable_uid: \"c1\"\ncomposable_uid: \"c1\"\nversion_uid: \"v1\"\nversion: \"0.0.1\"",
      "{composable_uid: \"c1\", version_uid: \"v1\", version: \"0.0.1\", version: \"0.0.1\"}",
      "composable_uid: \"c1\"\nversion_uid: \"v1\"\nversion: \"0.0.1\"\n\"version_uid\": \"v2\"",
      // The same key twice deeper down.
      "composable_uid: \"c1\"\nversion_uid: \"v1\"\nversion: \"0.0.1\"\nextra:\n  k: 1\n  k: 2",
  };
  for (const char* text : manifests) EXPECT_THROW(SceneFile::fromYaml(text), FormatError) << text;
}

TEST(SceneFile, UidsWithLineBreaksOrQuotesRoundTrip) {
  // Without escaping, the trailing backslash would swallow the closing quote, and the second uid
  // would end its string early and start another version_uid line.
  const SceneFile sneaky{.composableUid = "c1\\", .versionUid = "v1\"\nversion_uid: \"v2"};
  EXPECT_EQ(SceneFile::fromYaml(sneaky.toYaml()), sneaky);
}
