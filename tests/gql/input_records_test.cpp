/*
 * Checks the generated input records through their descriptor tables and through their typed
 * builders. The table-driven part fills each input record with sample values and takes it to JSON
 * and back, while the other tests pin exact JSON, text forms, hashes and error messages for chosen
 * records. Records come from builders, which create nested builders on first access and check
 * required fields on build, so many cases turn on whether a field was left alone, merely touched
 * or set to null. Expected strings are compared whole, so a change in field order, number format
 * or wording shows up here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <unordered_set>

#include "gql/schema.h"

namespace vorlane::gql::input_records_test {
namespace {

// Walks the area tables in order and keeps pointers to the descriptors whose family matches;
// nothing is copied, so the tables stay the owners.
std::vector<const RecordDesc*> recordsOf(Family family) {
  std::vector<const RecordDesc*> out;
  for (int a = 0; a < kAreaTableCount; ++a)
    for (int i = 0; i < kAreaTables[a]->recordCount; ++i)
      if (kAreaTables[a]->records[i]->family == family) out.push_back(kAreaTables[a]->records[i]);
  return out;
}

// Declared ahead because filled and sample call each other: a record samples its fields, and a
// sampled record is filled in turn.
Value sample(const TypeDesc& t, const std::string& field, int depth);

// A record with every field set, nested records filled the same way (two levels deep).
RecordPtr filled(const RecordDesc& d, int depth) {
  DynBuilder b(&d);
  for (int i = 0; i < d.fieldCount; ++i) {
    const FieldDesc& f = d.fields[i];
    if (f.type.kind == Kind::Record) {
      // Starting from depth 0, records are nested at depths 1 and 2, and a record at depth 2
      // leaves its own nested fields alone. This bound ends the recursion for input types that
      // contain themselves.
      if (depth < 2) b.setNested(i, std::make_shared<DynBuilder>(filled(*f.type.recordDesc(), depth + 1)));
    } else if (f.type.kind == Kind::List) {
      List items;
      // At depth 2 a list of records stays empty, for the same reason as nested records above;
      // lists of plain values are filled at any depth.
      if (depth < 2 || f.type.element->kind != Kind::Record) {
        items.push_back(sample(*f.type.element, f.name, depth));
        // Where the element type allows null, a null goes between the two values, so the round
        // trip covers holes in lists as well.
        if (f.type.element->nullable) items.emplace_back();
        // The changed name makes text and number items differ: for a field named uids the texts
        // are "text of uids" and "text of uids2". A list that came back in another order would
        // then fail the comparison.
        items.push_back(sample(*f.type.element, std::string(f.name) + "2", depth));
      }
      auto list = std::make_shared<DynList>(f.type.element);
      list->items() = items;
      // The list is installed even when it has no items, so the field counts as set and its key is
      // expected in the JSON.
      b.setList(i, list);
    } else {
      b.set(i, sample(f.type, f.name, depth));
    }
  }
  return b.build();
}

// Values are derived from the field name alone, so two fills of one descriptor are equal, while
// fields with names of different length get different numbers.
Value sample(const TypeDesc& t, const std::string& field, int depth) {
  switch (t.kind) {
    case Kind::Text:
      return "text of " + field;
    case Kind::Int:
      // The cast keeps the subtraction signed. A field named skip gives -7 - 4 = -11, so negative
      // integers are covered.
      return int64_t(-7 - int64_t(field.size()));
    case Kind::Real:
      // Quarters are exact in binary, so the round trip can be compared without a tolerance: x
      // gives 0.25, and a four-letter name gives the whole number 1.0.
      return 0.25 * double(field.size());
    case Kind::Bool:
      // False is a set value, not an absent one; a writer that dropped it would fail the key
      // check.
      return false;
    case Kind::Enum:
      // Takes the last entry of the enum's table, so the enum must have at least one value.
      return EnumVal{t.enumDesc(), t.enumDesc()->count - 1};
    case Kind::Record:
      return filled(*t.recordDesc(), depth + 1);
    // A list inside a list lands here too, since filled handles only the outer list. The failure
    // is recorded and the run goes on with an empty value.
    default:
      ADD_FAILURE() << "unexpected kind in an input record";
      return {};
  }
}

TEST(InputRecords, EveryFilledRecordRoundTripsThroughJson) {
  auto inputs = recordsOf(Family::Input);
  // Guards against a loop over too few records passing unnoticed. Adding or removing an input type
  // means changing this number.
  ASSERT_EQ(inputs.size(), 84u);
  for (const RecordDesc* d : inputs) {
    SCOPED_TRACE(d->name);
    RecordPtr r = filled(*d, 0);
    Json j = r->toJson();
    // Required fields come first, then the optional ones, each in field order.
    std::vector<std::string> expected;
    // Pass 0 collects the fields with required set and pass 1 the rest. For fields a (optional), b
    // (required), c (optional) the result is b, a, c.
    for (int pass = 0; pass < 2; ++pass)
      for (int i = 0; i < d->fieldCount; ++i)
        if (d->fields[i].required == (pass == 0)) expected.push_back(d->fields[i].name);
    std::vector<std::string> keys;
    for (const auto& [k, v] : j.items()) keys.push_back(k);
    // Compares order as well as names, so Json has to iterate its keys in the order they were
    // written.
    EXPECT_EQ(keys, expected);
    RecordPtr back = serializers().read(*d, j);
    EXPECT_EQ(*back, *r);
    EXPECT_EQ(back->hash(), r->hash());
    EXPECT_EQ(back->toJson(), j);
    // A second, separate object with the same content: equality and hash must follow the values,
    // not the address.
    RecordPtr twin = filled(*d, 0);
    EXPECT_NE(twin.get(), r.get());
    EXPECT_EQ(*twin, *r);
    EXPECT_EQ(twin->hash(), r->hash());
    // Hashes must stay within 29 bits, that is below 536870912.
    EXPECT_LT(r->hash(), 1u << 29);
    // An untouched seeded builder gives back the very record.
    EXPECT_EQ(DynBuilder(r).build().get(), r.get());
  }
}

TEST(InputRecords, FieldsOfAnotherKindNeverMakeRecordsEqual) {
  auto del = GTakeBatchDeleteInput::create([](auto& b) {
    b.uids().add("a");
    b.set_uid_type(GUidType::TakeUidType);
  });
  // Has the same field names and values as the delete input above, so only the record class tells
  // the two apart.
  auto exp = GTakeBatchExportInput::create([](auto& b) {
    b.uids().add("a");
    b.set_uid_type(GUidType::TakeUidType);
  });
  // The cast selects the comparison on the base class, which accepts records of different classes.
  EXPECT_FALSE(static_cast<const RecordData&>(*del) == *exp);
  auto v = GVector2Input::create([](auto& b) { b.set_x(3.0).set_y(4.0); });
  auto s = GSensorSizeInput::create([](auto& b) { b.set_x(3.0).set_y(4.0); });
  EXPECT_FALSE(static_cast<const RecordData&>(*v) == *s);
  // An unset field and an empty text are different states, so the two records must not be equal.
  auto empty = GTagUpdateInput::create();
  auto blank = GTagUpdateInput::create([](auto& b) { b.set_value(""); });
  EXPECT_NE(*empty, *blank);
  auto noOrder = GCollectionUpdateInput::create();
  // Calling order() without adding anything is enough to set the field to an empty list, which
  // differs from an absent one.
  auto emptyOrder = GCollectionUpdateInput::create([](auto& b) { b.order(); });
  EXPECT_NE(*noOrder, *emptyOrder);
  std::unordered_set<RecordPtr, RecordPtrHash, RecordPtrEqual> seen{del, exp, v, s};
  // The lookup uses a freshly built record, so it succeeds only if hash and equality both go by
  // value. The size check below then shows that all four records were kept apart, including the
  // pairs with matching fields.
  EXPECT_EQ(seen.count(GVector2Input::create([](auto& b) { b.set_x(3.0).set_y(4.0); })), 1u);
  EXPECT_EQ(seen.size(), 4u);
  // Lists compare by position: a, b is not equal to b, a.
  auto ab = GJobsQueryInput::create([](auto& b) { b.take_jobs_to_query().add("a").add("b"); });
  auto ba = GJobsQueryInput::create([](auto& b) { b.take_jobs_to_query().add("b").add("a"); });
  EXPECT_NE(*ab, *ba);
}

TEST(InputRecords, HashFollowsTheFixedAlgorithm) {
  // The hash numbers are fixed literals, so a change in how values are mixed fails here even if
  // equal records still hash alike.
  EXPECT_EQ(GComposableExtrasInput::create([](auto& b) { b.set_reality_bridge(true); })->hash(), 357361987u);
  EXPECT_EQ(GComposableExtrasInput::create([](auto& b) { b.set_reality_bridge(false); })->hash(), 196793886u);
  auto zero = GVector2Input::create([](auto& b) { b.set_x(0.0).set_y(1.0); });
  // 0.0 and -0.0 compare equal in floating point, so their hashes must match too, or hashed
  // containers would treat equal records as different.
  auto negZero = GVector2Input::create([](auto& b) { b.set_x(-0.0).set_y(1.0); });
  EXPECT_EQ(*zero, *negZero);
  EXPECT_EQ(zero->hash(), negZero->hash());
  auto nan = GVector2Input::create([](auto& b) { b.set_x(std::nan("")).set_y(1.0); });
  auto nan2 = GVector2Input::create([](auto& b) { b.set_x(std::nan("")).set_y(1.0); });
  // NaN is unequal to itself as a number, yet a record holding it must equal itself. Two
  // separately built records with NaN stay unequal, so a comparison of the field values alone
  // would not pass both checks.
  EXPECT_EQ(*nan, *nan);
  EXPECT_NE(*nan, *nan2);
  // Builds a new record on each call, so the checks below compare separate objects whose lists
  // have a null in the middle.
  auto withHole = [] {
    return GDirectChildInput::create([](auto& b) {
      b.set_uid("u").set_content_version(1);
      b.translation().add(1.0).add(std::nullopt).add(2.0);
    });
  };
  EXPECT_EQ(*withHole(), *withHole());
  EXPECT_EQ(withHole()->hash(), withHole()->hash());
}

TEST(InputRecords, TextFormListsSetFieldsNestedOneLevelDeeper) {
  // Each set field takes one line with a trailing comma, the last one included; with no field set,
  // only the braces remain.
  EXPECT_EQ(GVector2IntInput::create([](auto& b) { b.set_x(3).set_y(4); })->toString(),
            "GVector2IntInput {\n  x=3,\n  y=4,\n}");
  EXPECT_EQ(GTagUpdateInput::create()->toString(), "GTagUpdateInput {\n}");
  auto input = GComposableInput::create([](GComposableInputBuilder& b) {
    b.set_name("Chair");
    // The accessor creates the nested builder on first use, so no separate builder needs
    // installing.
    b.composable_type_in().set_composable_type_key(GComposableTypeKey::AssetComposableType);
    b.set_draft(true);
  });
  // A nested record is indented two more spaces and its closing brace takes the comma of its
  // field. Enum values print their bare name and texts have no quotes.
  EXPECT_EQ(input->toString(),
            "GComposableInput {\n"
            "  name=Chair,\n"
            "  composable_type_in=GComposableTypeInput {\n"
            "    composable_type_key=AssetComposableType,\n"
            "  },\n"
            "  draft=true,\n"
            "}");
  // A list stays on one line, with null written out and reals keeping a decimal point, so 1.0 does
  // not shrink to 1.
  auto child = GDirectChildInput::create([](auto& b) {
    b.set_uid("u").set_content_version(2);
    b.scale().add(1.0).add(std::nullopt).add(0.5);
  });
  EXPECT_EQ(child->toString(), "GDirectChildInput {\n  uid=u,\n  content_version=2,\n  scale=[1.0, null, 0.5],\n}");
}

// The inputs the application sends, as it fills them.
TEST(InputRecords, GoldensOfTheSentInputs) {
  struct Golden {
    std::shared_ptr<const RecordData> record;
    const char* json;
  };
  // Setters often run in another order than the expected keys, which shows that the JSON order
  // comes from the record and not from the calls.
  const Golden goldens[] = {
      {GUploadSlotIn::create(
           [](auto& b) { b.set_checksum("1B2M2Y8AsgTpgAmY7PhCfg==").set_file_class(GFileClass::scene_blend_delta); }),
       R"({"checksum":"1B2M2Y8AsgTpgAmY7PhCfg==","file_class":"scene_blend_delta"})"},
      {GComposableFeedFilterInput::create([](GComposableFeedFilterInputBuilder& b) {
         b.set_feed_scope(GFeedScope::owned);
         b.status_types()
             .add(GComposableStatusType::PrivateComposableStatus)
             .add(GComposableStatusType::PublishedComposableStatus);
         b.composable_types().add(GComposableTypeKey::SceneComposableType);
         b.set_ordering(GOrdering::descending).set_workspace_id(12).set_name_match("kit");
         // Setting nullopt leaves the field absent: no filter_block key appears, not even with
         // null.
         b.set_filter_block(std::nullopt);
       }),
       R"({"feed_scope":"owned","status_types":["PrivateComposableStatus","PublishedComposableStatus"],)"
       R"("composable_types":["SceneComposableType"],"ordering":"descending","workspace_id":12,"name_match":"kit"})"},
      {GTakeFeedFilterInput::create([](GTakeFeedFilterInputBuilder& b) {
         b.status_types().add(GTakeStatusType::DefaultTakeStatus);
         b.take_types().add(GTakeTypeKey::StillARTakeType).add(GTakeTypeKey::VideoARTakeType);
         b.set_composable_uid("c1").set_workspace_id(3).set_ordering(GOrdering::descending);
         // Touching filter_block creates a nested builder that could not be built without its
         // block_type. The nullopt on the next step discards it, and without that step create
         // would throw.
         b.filter_block();
         b.set_filter_block(std::nullopt);
       }),
       R"({"status_types":["DefaultTakeStatus"],"take_types":["StillARTakeType","VideoARTakeType"],)"
       R"("composable_uid":"c1","ordering":"descending","workspace_id":3})"},
      {GRenderFeedFilterInput::create([](GRenderFeedFilterInputBuilder& b) {
         b.take_uids().add("t1").add("t2");
         b.set_composable_uid("c1");
         b.status_types().add(GRenderStatusType::DefaultRenderStatus);
         b.render_types().add(GRenderTypeKey::StillRenderType).add(GRenderTypeKey::VideoRenderType);
         b.set_ordering(GOrdering::descending);
       }),
       R"({"take_uids":["t1","t2"],"composable_uid":"c1","status_types":["DefaultRenderStatus"],)"
       R"("render_types":["StillRenderType","VideoRenderType"],"ordering":"descending"})"},
      {GJobsFeedFilterInput::create([](auto& b) {
         b.set_include_processing(true).set_include_completed(false).set_include_failed(true).set_include_cancelled(
             true);
       }),
       R"({"include_processing":true,"include_completed":false,"include_failed":true,"include_cancelled":true})"},
      {GJobsQueryInput::create(), R"({"take_jobs_to_query":[]})"},
      {GComposableInput::create([](GComposableInputBuilder& b) {
         // Nested builders can also be filled on their own and installed afterwards; here asset
         // goes into type, and type into the record.
         GComposableAssetTypeInputBuilder asset;
         asset.set_asset_type_key(GComposableAssetTypeInKey::GltfComposableAssetTypeIn)
             .set_gltf_src_upload_slot_uid("slot-src")
             .set_thumbnail_upload_slot_uid("slot-thumb")
             .set_banner_upload_slot_uid(std::nullopt)
             .set_description("A chair")
             .set_background_hex("#1a2b3c");
         GComposableTypeInputBuilder type;
         type.set_composable_type_key(GComposableTypeKey::AssetComposableType).set_asset_type(asset);
         b.set_name("Chair").set_composable_type_in(type);
       }),
       R"({"name":"Chair","composable_type_in":{"composable_type_key":"AssetComposableType","asset_type":)"
       R"({"asset_type_key":"GltfComposableAssetTypeIn","thumbnail_upload_slot_uid":"slot-thumb",)"
       R"("gltf_src_upload_slot_uid":"slot-src","description":"A chair","background_hex":"#1a2b3c"}}})"},
      {GComposableVersionUpdateInput::create([](GComposableVersionUpdateInputBuilder& b) {
         // A previous_content_version of 0 is written out, while the banner slot set to nullopt is
         // not: zero is a value and only null means absent.
         GComposableTypeUpdateInputBuilder type;
         type.set_composable_type_key(GComposableTypeKey::AssetComposableType)
             .set_previous_content_version(0)
             .set_background_hex("#fff")
             .set_banner_upload_slot_uid(std::nullopt)
             .set_thumbnail_upload_slot_uid("slot-thumb");
         b.set_composable_type_in(type);
       }),
       R"({"composable_type_in":{"composable_type_key":"AssetComposableType","previous_content_version":0,)"
       R"("thumbnail_upload_slot_uid":"slot-thumb","background_hex":"#fff"}})"},
      {GTakeBatchDeleteInput::create([](auto& b) {
         b.set_uid_type(GUidType::TakeUidType);
         // A complete list builder replaces the field's list in one call, as an alternative to
         // adding items through uids().
         b.set_uids(ListBuilder<std::string>{"t1", "t2"});
       }),
       R"({"uids":["t1","t2"],"uid_type":"TakeUidType"})"},
      {GTakeBatchExportInput::create([](auto& b) {
         b.set_uid_type(GUidType::RenderUidType);
         b.set_uids(ListBuilder<std::string>{"r1"});
       }),
       R"({"uids":["r1"],"uid_type":"RenderUidType"})"},
      {GAuthTokenGenerateInput::create([](auto& b) { b.set_uid("abc"); }), R"({"uid":"abc"})"},
      {GGenerateSplatInput::create([](auto& b) { b.set_composable_uid("c1"); }), R"({"composable_uid":"c1"})"},
      {GRegenerateSplatInput::create([](auto& b) { b.set_composable_uid("c1").set_rerender(false); }),
       R"({"composable_uid":"c1","rerender":false})"},
  };
  for (const auto& g : goldens) {
    SCOPED_TRACE(g.record->desc().name);
    // The text pins the written form, and the read below checks that the same JSON gives back an
    // equal record. Both go through the descriptor, since the table holds records of many classes.
    EXPECT_EQ(g.record->toJson().dump(), g.json);
    EXPECT_EQ(*serializers().read(g.record->desc(), Json::parse(g.json)), *g.record);
  }
}

TEST(InputRecords, WrittenOrderPutsRequiredFieldsFirst) {
  auto placeholder = GTakePlaceholderInput::create([](GTakePlaceholderInputBuilder& b) {
    // frame_count is set among the first here but is expected as the last key.
    b.set_composable_uid("c").set_placeholder_uid("p").set_composable_version_uid("v").set_frame_count(5);
    b.set_composable_version_content_version(1).set_placeholder_type(
        GTakePlaceholderTypeKey::StillARTakePlaceholderType);
    b.frame_settings()
        .set_orientation(GTakeOrientation::landscape)
        .set_orientation_capture_direction(GTakeOrientationCaptureDirection::down)
        .set_animation_time_offset(0.5)
        .set_frame_rate(24);
    // frame_settings() returns the same nested builder on each call, so these values join the ones
    // set above instead of replacing them.
    b.frame_settings().aspect_ratio().set_x(16).set_y(9);
    b.frame_settings().backplate_resolution().set_x(1920).set_y(1080);
  });
  std::vector<std::string> keys;
  const Json written = placeholder->toJson();
  // Iterates over a named value: a temporary from toJson() would be gone while the loop still used
  // its items.
  for (const auto& [k, v] : written.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"composable_uid", "placeholder_uid", "composable_version_uid",
                                            "composable_version_content_version", "frame_settings", "placeholder_type",
                                            "frame_count"}));
  auto rgb = GRGBValueInput::create([](auto& b) { b.set_red(1).set_green(0.5).set_blue(0.25); });
  // The integer 1 passed to a real field is written as 1.0, and the keys follow the record's order
  // red, blue, green and not the order of the setters.
  EXPECT_EQ(rgb->toJson().dump(), R"({"red":1.0,"blue":0.25,"green":0.5})");
  auto comment = GResponseCommentInput::create(
      [](auto& b) { b.set_uid("u").set_post_uid("p").set_parent_response_uid("r").set_comment("c"); });
  EXPECT_EQ(comment->toJson().dump(), R"({"post_uid":"p","comment":"c","uid":"u","parent_response_uid":"r"})");
  // lanet_config_in is never touched, yet it is written as an empty object: a required nested
  // record is built from its empty builder, which works here because nothing inside it is missing.
  auto hdri = GGenerateHDRIInput::create([](auto& b) { b.set_unity_raw_cubemap_upload_slot_uid("s"); });
  EXPECT_EQ(hdri->toJson().dump(), R"({"lanet_config_in":{},"unity_raw_cubemap_upload_slot_uid":"s"})");
}

TEST(InputRecords, RealsWriteNaNAndInfinitiesAsTexts) {
  // JSON has no number for these three values, so they travel as the texts NaN, INF and -INF.
  for (double x : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    auto v = GVector2Input::create([&](auto& b) { b.set_x(x).set_y(2.5); });
    Json j = v->toJson();
    EXPECT_EQ(j["x"], std::isnan(x) ? "NaN" : x > 0 ? "INF" : "-INF");
    double back = GVector2Input::fromJson(j)->x();
    // NaN never compares equal, so it needs its own test; the infinities can be compared directly.
    EXPECT_TRUE(std::isnan(x) ? std::isnan(back) : back == x);
  }
  // A real field accepts a JSON integer, but the reverse does not hold: the integer fields below
  // refuse 1.0 and 1e3 although both are whole numbers.
  EXPECT_EQ(GVector2Input::fromJson(Json::parse(R"({"x":3,"y":4})"))->x(), 3.0);
  for (const char* bad : {R"({"x":1.5,"y":2})", R"({"x":1.0,"y":2})", R"({"x":1e3,"y":2})", R"({"x":"NaN","y":2})"})
    EXPECT_THROW(GVector2IntInput::fromJson(Json::parse(bad)), DeserializationError) << bad;
  // The special texts are case-sensitive, so nan is refused where NaN is read.
  EXPECT_THROW(GVector2Input::fromJson(Json::parse(R"({"x":"nan","y":2})")), DeserializationError);
}

TEST(InputRecords, RealsInTextFormsAreDecimalsUntilTheExponentRange) {
  // The cases sit on both sides of the switch: 1e-6 is still a decimal and 1e-7 is not, while 1e16
  // is written out with .0 and 1e21 takes an exponent. Exponent forms get no added .0.
  const std::pair<double, const char*> cases[] = {
      {2.0, "2.0"},    {0.5, "0.5"},         {1e-6, "0.000001"},        {1e-7, "1e-7"}, {1e16, "10000000000000000.0"},
      {1e21, "1e+21"}, {-1.5e-7, "-1.5e-7"}, {123456.789, "123456.789"}};
  for (const auto& [x, text] : cases) {
    auto v = GVector2Input::create([&](auto& b) { b.set_x(x).set_y(0); });
    EXPECT_EQ(v->toString(), std::string("GVector2Input {\n  x=") + text + ",\n  y=0.0,\n}") << text;
  }
}

// Returns the message of whatever the build throws, or the word built if it succeeds, so one table
// can hold failing and succeeding cases.
std::string buildError(const std::function<void()>& build) {
  try {
    build();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "built";
}

TEST(InputRecords, BuildFailuresNameRecordAndField) {
  struct Case {
    std::function<void()> build;
    std::string error;
  };
  const std::string fs = "Tried to build class \"GFrameSettingsInput\" but nested builder for field ";
  // A record's own missing field gives a "Tried to construct" message. A failure inside a nested
  // builder is prefixed with the outer class and the field that holds it, so the text reads from
  // the outside in.
  const Case cases[] = {
      {[] {
         GStillRenderInput::create([](auto& b) {
           b.set_take_uid("t").set_composable_version_uid("v").set_composable_version_content_version(1);
         });
       },
       "Tried to construct class \"GStillRenderInput\" with null for non-nullable field \"frame_start\"."},
      {[] { GResponseFeedFilterInput::create(); },
       "Tried to construct class \"GResponseFeedFilterInput\" with null for non-nullable field \"feed_scope\"."},
      {[] { GDirectChildInput::create(); },
       "Tried to construct class \"GDirectChildInput\" with null for non-nullable field \"uid\"."},
      {[] { GFrameSettingsInput::create([](auto& b) { b.aspect_ratio().set_y(1); }); },
       fs + "\"aspect_ratio\" threw: Tried to construct class \"GVector2IntInput\" with null for non-nullable field "
            "\"x\"."},
      {[] { GArCameraIntrinsicsInput::create([](auto& b) { b.set_screen_aspect_ratio(1.5); }); },
       "Tried to build class \"GArCameraIntrinsicsInput\" but nested builder for field \"focal_length\" threw: "
       "Tried to construct class \"GVector2Input\" with null for non-nullable field \"x\"."},
      {[] { GPostCreateInput::create(); },
       "Tried to build class \"GPostCreateInput\" but nested builder for field \"layout\" threw: "
       "Tried to construct class \"GPostLayoutInput\" with null for non-nullable field \"layout_type\"."},
      {[] { GPostFeedFilterInput::create([](auto& b) { b.filter_block(); }); },
       "Tried to build class \"GPostFeedFilterInput\" but nested builder for field \"filter_block\" threw: "
       "Tried to construct class \"GFilterBlockInput\" with null for non-nullable field \"block_type\"."},
      {[] { GComposableVersionInput::create([](auto& b) { b.set_uid("u").set_composable_uid("c").set_name("n"); }); },
       "Tried to build class \"GComposableVersionInput\" but nested builder for field \"composable_type_in\" threw: "
       "Tried to construct class \"GComposableTypeInput\" with null for non-nullable field \"composable_type_key\"."},
      {[] {
         // Touching a list is harmless, unlike touching a nested record: an empty list has no
         // required field that could be missing, so this build succeeds.
         GDirectChildInput::create([](auto& b) {
           b.set_uid("u").set_content_version(1);
           b.translation();
         });
       },
       "built"},
      {[] { GRenderFeedTakeFilterInput::create([](auto& b) { b.set_take_content_version(2); }); },
       "Tried to construct class \"GRenderFeedTakeFilterInput\" with null for non-nullable field \"take_uid\"."},
  };
  for (const auto& c : cases) EXPECT_EQ(buildError(c.build), c.error);
}

TEST(InputRecords, ReadFailuresAreWrappedOncePerLevel) {
  struct Case {
    // Only a reference is kept, so the descriptor must outlive the table.
    const RecordDesc& kind;
    const char* json;
    std::string error;
  };
  // Each record or value being read adds one "Deserializing to" prefix. Builder failures add none
  // of their own: the GStillARTakeInput case fails two builders deep and still has a single
  // prefix.
  const Case cases[] = {
      {GUploadSlotIn::descriptor(), R"({"checksum":"abc","file_class":null})",
       "Deserializing to 'GUploadSlotIn' failed due to: Tried to construct class \"GUploadSlotIn\" with null for "
       "non-nullable field \"file_class\"."},
      {GUploadSlotIn::descriptor(), R"({"checksum":"abc","file_class":"Asset_glb"})",
       "Deserializing to 'GUploadSlotIn' failed due to: Deserializing to 'GFileClass' failed due to: Asset_glb"},
      {GComposableInput::descriptor(), R"({"name":"n","composable_type_in":{"asset_type":{}}})",
       "Deserializing to 'GComposableInput' failed due to: Deserializing to 'GComposableTypeInput' failed due to: "
       "Deserializing to 'GComposableAssetTypeInput' failed due to: Tried to construct class "
       "\"GComposableAssetTypeInput\" with null for non-nullable field \"asset_type_key\"."},
      {GStillARTakeInput::descriptor(),
       R"({"frame_data_upload_slot_uid":"f","still_ar_backplate_upload_slot_uid":"b"})",
       "Deserializing to 'GStillARTakeInput' failed due to: Tried to build class \"GStillARTakeInput\" but nested "
       "builder for field \"frame_settings\" threw: Tried to build class \"GFrameSettingsInput\" but nested builder "
       "for field \"aspect_ratio\" threw: Tried to construct class \"GVector2IntInput\" with null for non-nullable "
       "field \"x\"."},
      {GTakeBatchDeleteInput::descriptor(), R"({"uids":["a",null]})",
       "Deserializing to 'GTakeBatchDeleteInput' failed due to: Deserializing to '[String!]' failed due to: A list of "
       "non-null elements holds null"},
      {GAuthTokenGenerateInput::descriptor(), R"({"uid":7})",
       "Deserializing to 'GAuthTokenGenerateInput' failed due to: Deserializing to 'String' failed due to: Expected a "
       "string, found an integer: 7"},
      {GAuthTokenGenerateInput::descriptor(), R"([])",
       "Deserializing to 'GAuthTokenGenerateInput' failed due to: Expected an object, found an array: []"},
  };
  for (const auto& c : cases) {
    try {
      serializers().read(c.kind, Json::parse(c.json));
      // Reached only if the read did not throw; an exception of another type leaves the loop and
      // fails the test.
      ADD_FAILURE() << "read " << c.json;
    } catch (const DeserializationError& e) {
      EXPECT_EQ(e.what(), c.error);
    }
  }
}

TEST(InputRecords, NullAndUnknownKeysReadAsAbsent) {
  // The null name and the unknown key extra are both dropped on reading, so writing the record
  // back leaves only bio.
  auto a = GCreatorInfoInput::fromJson(Json::parse(R"({"name":null,"bio":"b","extra":1})"));
  EXPECT_EQ(a->name(), std::nullopt);
  EXPECT_EQ(a->toJson().dump(), R"({"bio":"b"})");
  // A required list given null reads like an absent one: empty.
  auto del = GComposableBatchDeleteInput::fromJson(Json::parse(R"({"uids":null,"delete_takes":true})"));
  EXPECT_TRUE(del->uids().empty());
}

TEST(InputRecords, BuildersSeedLazilyAndShareInstalledBuilders) {
  auto filter = GComposableFeedFilterInput::create([](auto& b) { b.set_feed_scope(GFeedScope::public_); });
  // A builder seeded from a record and left unchanged returns that record itself, not an equal
  // copy.
  EXPECT_EQ(filter->toBuilder().build().get(), filter.get());
  GComposableFeedFilterInputBuilder b = filter->toBuilder();
  auto first = b.build();
  // Building twice without a change in between gives the same object.
  EXPECT_EQ(b.build().get(), first.get());
  ListBuilder<GComposableStatusType> statuses;
  // The field keeps a link to this list builder, not a snapshot of its items, which is why the add
  // that follows still counts.
  b.set_status_types(statuses);
  statuses.add(GComposableStatusType::DraftComposableStatus);  // after installing: still part of the build
  auto changed = b.build();
  EXPECT_NE(changed.get(), filter.get());
  ASSERT_TRUE(changed->status_types());
  std::vector<std::string> names;
  const auto types = changed->status_types();  // keep the optional alive across the loop
  for (GComposableStatusType t : *types) names.push_back(t.name());
  EXPECT_EQ(names, std::vector<std::string>{"DraftComposableStatus"});
  // Starts from the existing record, so feed_scope and status_types carry over and only the
  // ordering is new.
  auto rebuilt = changed->rebuild([](auto& c) { c.set_ordering(GOrdering::ascending); });
  EXPECT_EQ(rebuilt->toJson().dump(),
            R"({"feed_scope":"public","status_types":["DraftComposableStatus"],"ordering":"ascending"})");
  EXPECT_EQ(GUploadSlotIn::serializer().record, &GUploadSlotIn::descriptor());
  // Lookup by wire name and lookup by C++ type must lead to the same serializer.
  EXPECT_EQ(serializers().forWireName("GUploadSlotIn"), serializers().forKind<GUploadSlotIn>());
}

}  // namespace
}  // namespace vorlane::gql::input_records_test
