/*
 * Describes a composable's status and licence as sets of alternatives, of which a value holds one
 * at a time. An alternative is a small struct with a short kName for the application and a kText
 * in the service's spelling, plus members where it carries data. The union classes list their
 * alternatives as template arguments and offer static functions that build them. The structures
 * nest: a published status holds a ComposableLicense, which in turn may hold a creator and an
 * asset address. ComposableLicenseType is a parallel set for the same licences without that data.
 */
#pragma once

// Whether a composable is a draft, private, published (with the content licence it is offered
// under), pending deletion or deleted; and the licence kind the feed names as a plain text.

#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "app/data_models/common/record_union.h"
#include "app/data_models/common/value_record.h"

namespace vorlane {

// The two licences that name the original creator and the address of the original asset.
template <class T>
constexpr auto licenseAttributionFields() {
  // The member pointers are taken through T because the two structs share no base; a T that lacks
  // either member name fails to compile here.
  return std::tuple{record::field("original_creator_name", &T::originalCreatorName),
                    record::field("original_asset_url", &T::originalAssetUrl)};
}

// Name and text differ by more than case, "ccby" against "CCBY4", so neither can be worked out
// from the other.
struct ComposableLicenseCcby {
  static constexpr std::string_view kName = "ccby", kText = "CCBY4";
  std::string originalCreatorName;
  std::string originalAssetUrl;
  // Declares the fields() that composable_status.cpp defines; the alternatives without members go
  // without this line.
  VORLANE_RECORD_FIELDS
};
struct ComposableLicenseCc0 {
  static constexpr std::string_view kName = "cc0", kText = "CC0";
};
struct ComposableLicenseVorlaneCommercial {
  static constexpr std::string_view kName = "vorlaneCommercial", kText = "VorlaneCommercial";
};
struct ComposableLicenseVorlaneOpen {
  static constexpr std::string_view kName = "vorlaneOpen", kText = "VorlaneOpen";
};
struct ComposableLicenseEditorial {
  static constexpr std::string_view kName = "editorial", kText = "Editorial";
};
// The names spell "aftermarket" with a small m, the service's texts with a capital one.
struct ComposableLicenseAftermarket {
  static constexpr std::string_view kName = "aftermarket", kText = "AfterMarket";
};
struct ComposableLicenseAftermarketOpen {
  static constexpr std::string_view kName = "aftermarketOpen", kText = "AfterMarketOpen";
};
struct ComposableLicenseAftermarketCC0 {
  static constexpr std::string_view kName = "aftermarketCC0", kText = "AfterMarketCC0";
};
// The name keeps the "4" here, unlike "ccby" above, though both kinds carry the same two strings.
struct ComposableLicenseAftermarketCCBY4 {
  static constexpr std::string_view kName = "aftermarketCCBY4", kText = "AfterMarketCCBY4";
  std::string originalCreatorName;
  std::string originalAssetUrl;
  VORLANE_RECORD_FIELDS
};
// Stands for a licence outside the kinds above; it has no members, so no creator or address comes
// with it.
struct ComposableLicenseUnknown {
  static constexpr std::string_view kName = "unknown", kText = "unknown";
};

// Product data shown as a badge; it grants or withholds nothing here.
class ComposableLicense : public record::RecordUnion<ComposableLicense, ComposableLicenseCcby, ComposableLicenseCc0,
                                                     ComposableLicenseVorlaneCommercial, ComposableLicenseVorlaneOpen,
                                                     ComposableLicenseEditorial, ComposableLicenseAftermarket,
                                                     ComposableLicenseAftermarketOpen, ComposableLicenseAftermarketCC0,
                                                     ComposableLicenseAftermarketCCBY4, ComposableLicenseUnknown> {
 public:
  static constexpr std::string_view kName = "ComposableLicense";
  // The same key text names the bare licence kind in ComposablePeek's field list; there it goes
  // with a single text, here with a record that may hold further fields.
  static constexpr std::string_view kKey = "license_type";
  VORLANE_RECORD_UNION(ComposableLicense)

  static ComposableLicense ccby(std::string originalCreatorName, std::string originalAssetUrl) {
    // The braces fill the struct in declaration order, creator first and address second. Both are
    // strings, so swapping them would still compile and quietly exchange the two. Taking them by
    // value lets a caller's temporary be moved all the way in.
    return ComposableLicenseCcby{std::move(originalCreatorName), std::move(originalAssetUrl)};
  }
  // The kinds without data need no arguments: the braces make an empty alternative, which converts
  // to the union on return.
  static ComposableLicense cc0() { return ComposableLicenseCc0{}; }
  static ComposableLicense vorlaneCommercial() { return ComposableLicenseVorlaneCommercial{}; }
  static ComposableLicense vorlaneOpen() { return ComposableLicenseVorlaneOpen{}; }
  static ComposableLicense editorial() { return ComposableLicenseEditorial{}; }
  static ComposableLicense aftermarket() { return ComposableLicenseAftermarket{}; }
  static ComposableLicense aftermarketOpen() { return ComposableLicenseAftermarketOpen{}; }
  static ComposableLicense aftermarketCC0() { return ComposableLicenseAftermarketCC0{}; }
  static ComposableLicense aftermarketCCBY4(std::string originalCreatorName, std::string originalAssetUrl) {
    return ComposableLicenseAftermarketCCBY4{std::move(originalCreatorName), std::move(originalAssetUrl)};
  }
  static ComposableLicense unknown() { return ComposableLicenseUnknown{}; }
};

// A second set of structs whose names and texts match the licence kinds above pair by pair, ten
// against ten, but without members, even for the two attributed ones. A new licence has to be
// added to both sets and to both template lists, or one of the unions will not know it.
struct ComposableLicenseTypeCcby {
  static constexpr std::string_view kName = "ccby", kText = "CCBY4";
};
struct ComposableLicenseTypeCc0 {
  static constexpr std::string_view kName = "cc0", kText = "CC0";
};
struct ComposableLicenseTypeVorlaneCommercial {
  static constexpr std::string_view kName = "vorlaneCommercial", kText = "VorlaneCommercial";
};
struct ComposableLicenseTypeVorlaneOpen {
  static constexpr std::string_view kName = "vorlaneOpen", kText = "VorlaneOpen";
};
struct ComposableLicenseTypeEditorial {
  static constexpr std::string_view kName = "editorial", kText = "Editorial";
};
struct ComposableLicenseTypeAftermarket {
  static constexpr std::string_view kName = "aftermarket", kText = "AfterMarket";
};
struct ComposableLicenseTypeAftermarketOpen {
  static constexpr std::string_view kName = "aftermarketOpen", kText = "AfterMarketOpen";
};
struct ComposableLicenseTypeAftermarketCC0 {
  static constexpr std::string_view kName = "aftermarketCC0", kText = "AfterMarketCC0";
};
struct ComposableLicenseTypeAftermarketCCBY4 {
  static constexpr std::string_view kName = "aftermarketCCBY4", kText = "AfterMarketCCBY4";
};
struct ComposableLicenseTypeUnknown {
  static constexpr std::string_view kName = "unknown", kText = "unknown";
};

// The licence kind alone, as the feed names it in one text; it keeps no unrecognised text.
class ComposableLicenseType
    : public record::TextUnion<ComposableLicenseType, ComposableLicenseTypeCcby, ComposableLicenseTypeCc0,
                               ComposableLicenseTypeVorlaneCommercial, ComposableLicenseTypeVorlaneOpen,
                               ComposableLicenseTypeEditorial, ComposableLicenseTypeAftermarket,
                               ComposableLicenseTypeAftermarketOpen, ComposableLicenseTypeAftermarketCC0,
                               ComposableLicenseTypeAftermarketCCBY4, ComposableLicenseTypeUnknown> {
 public:
  using TextUnion::TextUnion;
  static constexpr std::string_view kName = "ComposableLicenseType";

  // Takes no creator or address, unlike ComposableLicense::ccby. The return works through the
  // constructors inherited above, which turn an alternative into the union.
  static ComposableLicenseType ccby() { return ComposableLicenseTypeCcby{}; }
  static ComposableLicenseType cc0() { return ComposableLicenseTypeCc0{}; }
  static ComposableLicenseType vorlaneCommercial() { return ComposableLicenseTypeVorlaneCommercial{}; }
  static ComposableLicenseType vorlaneOpen() { return ComposableLicenseTypeVorlaneOpen{}; }
  static ComposableLicenseType editorial() { return ComposableLicenseTypeEditorial{}; }
  static ComposableLicenseType aftermarket() { return ComposableLicenseTypeAftermarket{}; }
  static ComposableLicenseType aftermarketOpen() { return ComposableLicenseTypeAftermarketOpen{}; }
  static ComposableLicenseType aftermarketCC0() { return ComposableLicenseTypeAftermarketCC0{}; }
  static ComposableLicenseType aftermarketCCBY4() { return ComposableLicenseTypeAftermarketCCBY4{}; }
  static ComposableLicenseType unknown() { return ComposableLicenseTypeUnknown{}; }
};

// The one status with data; a draft, private or deleted composable therefore has no licence in its
// status.
struct ComposableStatusPublished {
  static constexpr std::string_view kName = "published", kText = "PublishedComposableStatus";
  // Held by value, so ComposableLicense has to be a complete type by this point; the licences must
  // stay above the statuses.
  ComposableLicense license;
  VORLANE_RECORD_FIELDS
};
struct ComposableStatusPrivate {
  static constexpr std::string_view kName = "private", kText = "PrivateComposableStatus";
};
struct ComposableStatusDeleted {
  static constexpr std::string_view kName = "deleted", kText = "DeletedComposableStatus";
};
struct ComposableStatusDraft {
  static constexpr std::string_view kName = "draft", kText = "DraftComposableStatus";
};
// An alternative of its own beside deleted, so code that tests for one does not match the other.
struct ComposableStatusPendingDelete {
  static constexpr std::string_view kName = "pendingDelete", kText = "PendingDeleteComposableStatus";
};
struct ComposableStatusUnknown {
  static constexpr std::string_view kName = "unknown", kText = "unknown";
};

// A value is in one of six states. published(ComposableLicense::cc0()) holds a
// ComposableStatusPublished whose license is in turn the cc0 kind, so reading a licence means
// finding the published alternative first.
class ComposableStatus
    : public record::RecordUnion<ComposableStatus, ComposableStatusPublished, ComposableStatusPrivate,
                                 ComposableStatusDeleted, ComposableStatusDraft, ComposableStatusPendingDelete,
                                 ComposableStatusUnknown> {
 public:
  static constexpr std::string_view kName = "ComposableStatus";
  static constexpr std::string_view kKey = "status_type";
  VORLANE_RECORD_UNION(ComposableStatus)

  static ComposableStatus published(ComposableLicense license) { return ComposableStatusPublished{std::move(license)}; }
  // The trailing underscore is needed because private is a C++ keyword; kName still says
  // "private".
  static ComposableStatus private_() { return ComposableStatusPrivate{}; }
  static ComposableStatus deleted() { return ComposableStatusDeleted{}; }
  static ComposableStatus draft() { return ComposableStatusDraft{}; }
  static ComposableStatus pendingDelete() { return ComposableStatusPendingDelete{}; }
  static ComposableStatus unknown() { return ComposableStatusUnknown{}; }
};

}  // namespace vorlane
