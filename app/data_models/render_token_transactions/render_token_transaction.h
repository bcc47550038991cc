/*
 * Models a ledger entry in three layers. A reason is a text union of empty markers, a transaction
 * type is a record union whose mint, transfer and burn alternatives each hold their own reason
 * type, and the transaction adds the amount, time and two creators. Because the reasons are
 * distinct C++ types, a burn reason can't be put into a mint by mistake. Static helpers and free
 * functions convert each reason to and from its text.
 */
#pragma once

// One entry of the service's credit ledger: who moved how many credits to whom, when and why.

#include <cstdint>
#include <string>
#include <string_view>

#include "app/data_models/common/record_union.h"
#include "app/data_models/common/value_record.h"
#include "app/data_models/creators/creator_base.h"
#include "app/utils/instant.h"

namespace vorlane {

struct MintReasonFlowAllocation {
  static constexpr std::string_view kName = "flowAllocation", kText = "MintReasonFlowAllocation";
};
// The short name superCreator is shared by the mint, burn and transfer markers, but kText differs:
// MintReasonSuperCreator here, BurnReasonSuperCreator and TransferReasonSuperCreator there. The
// short name alone doesn't tell which family a reason belongs to.
struct MintReasonSuperCreator {
  static constexpr std::string_view kName = "superCreator", kText = "MintReasonSuperCreator";
};
struct MintReasonUnknown {
  static constexpr std::string_view kName = "unknown", kText = "MintReasonUnknown";
};
class MintReason
    : public record::TextUnion<MintReason, MintReasonFlowAllocation, MintReasonSuperCreator, MintReasonUnknown> {
 public:
  using TextUnion::TextUnion;
  static constexpr std::string_view kName = "MintReason";
  static MintReason flowAllocation() { return MintReasonFlowAllocation{}; }
  static MintReason superCreator() { return MintReasonSuperCreator{}; }
  static MintReason unknown() { return MintReasonUnknown{}; }
  // Passes on the view from toJsonString() without making a string, so a caller that needs its own
  // text has to copy it.
  static std::string_view mintReasonToString(const MintReason& r) { return r.toJsonString(); }
};
// The counterpart of mintReasonToString(); inline lets several source files include this
// definition. Text that matches no reason is left to fromJsonString() to settle.
inline MintReason mintReasonFromString(std::string_view text) { return MintReason::fromJsonString(text); }

struct BurnReasonRendering {
  static constexpr std::string_view kName = "rendering", kText = "BurnReasonRendering";
};
struct BurnReasonSuperCreator {
  static constexpr std::string_view kName = "superCreator", kText = "BurnReasonSuperCreator";
};
struct BurnReasonUnknown {
  static constexpr std::string_view kName = "unknown", kText = "BurnReasonUnknown";
};
// Burns have rendering where mints have flowAllocation and transfers have failureRefund;
// superCreator and unknown occur in all three families.
class BurnReason
    : public record::TextUnion<BurnReason, BurnReasonRendering, BurnReasonSuperCreator, BurnReasonUnknown> {
 public:
  using TextUnion::TextUnion;
  static constexpr std::string_view kName = "BurnReason";
  static BurnReason rendering() { return BurnReasonRendering{}; }
  static BurnReason superCreator() { return BurnReasonSuperCreator{}; }
  static BurnReason unknown() { return BurnReasonUnknown{}; }
  static std::string_view burnReasonToString(const BurnReason& r) { return r.toJsonString(); }
};
inline BurnReason burnReasonFromString(std::string_view text) { return BurnReason::fromJsonString(text); }

struct TransferReasonFailureRefund {
  static constexpr std::string_view kName = "failureRefund", kText = "TransferReasonFailureRefund";
};
struct TransferReasonSuperCreator {
  static constexpr std::string_view kName = "superCreator", kText = "TransferReasonSuperCreator";
};
struct TransferReasonUnknown {
  static constexpr std::string_view kName = "unknown", kText = "TransferReasonUnknown";
};
class TransferReason : public record::TextUnion<TransferReason, TransferReasonFailureRefund, TransferReasonSuperCreator,
                                                TransferReasonUnknown> {
 public:
  using TextUnion::TextUnion;
  static constexpr std::string_view kName = "TransferReason";
  static TransferReason failureRefund() { return TransferReasonFailureRefund{}; }
  static TransferReason superCreator() { return TransferReasonSuperCreator{}; }
  static TransferReason unknown() { return TransferReasonUnknown{}; }
  static std::string_view transferReasonToString(const TransferReason& r) { return r.toJsonString(); }
};
inline TransferReason transferReasonFromString(std::string_view text) { return TransferReason::fromJsonString(text); }

struct RenderTokenTransactionTypeMint {
  static constexpr std::string_view kName = "mint", kText = "MintTokenTransactionType";
  // The only data member, which lets the mint() factory fill it with
  // RenderTokenTransactionTypeMint{r}; a member declared before it would be given that value
  // instead.
  MintReason mintReason{};
  VORLANE_RECORD_FIELDS
};
struct RenderTokenTransactionTypeTransfer {
  static constexpr std::string_view kName = "transfer", kText = "TransferTokenTransactionType";
  TransferReason transferReason{};
  VORLANE_RECORD_FIELDS
};
struct RenderTokenTransactionTypeBurn {
  static constexpr std::string_view kName = "burn", kText = "BurnTokenTransactionType";
  BurnReason burnReason{};
  VORLANE_RECORD_FIELDS
};
// Carries no reason, and its kText is plain "unknown", unlike the reasons' unknown markers with
// their type prefix.
struct RenderTokenTransactionTypeUnknown {
  static constexpr std::string_view kName = "unknown", kText = "unknown";
};

class RenderTokenTransactionType
    : public record::RecordUnion<RenderTokenTransactionType, RenderTokenTransactionTypeMint,
                                 RenderTokenTransactionTypeTransfer, RenderTokenTransactionTypeBurn,
                                 RenderTokenTransactionTypeUnknown> {
 public:
  static constexpr std::string_view kName = "RenderTokenTransactionType";
  // GraphQL's name for the field that holds an object's type, which is why the known alternatives
  // have type names as texts, such as BurnTokenTransactionType.
  static constexpr std::string_view kKey = "__typename";
  VORLANE_RECORD_UNION(RenderTokenTransactionType)

  static RenderTokenTransactionType mint(MintReason r) { return RenderTokenTransactionTypeMint{r}; }
  static RenderTokenTransactionType transfer(TransferReason r) { return RenderTokenTransactionTypeTransfer{r}; }
  static RenderTokenTransactionType burn(BurnReason r) { return RenderTokenTransactionTypeBurn{r}; }
  static RenderTokenTransactionType unknown() { return RenderTokenTransactionTypeUnknown{}; }
};

struct RenderTokenTransaction {
  std::string uid;
  std::int64_t amount = 0;
  RenderTokenTransactionType transactionType{};
  Instant createdAt{};
  // Neither side is optional, so a mint or a burn also has a from and a to creator in the C++
  // value.
  CreatorBase fromCreator{};
  CreatorBase toCreator{};

  static constexpr std::string_view kName = "RenderTokenTransaction";
  VORLANE_VALUE_RECORD(RenderTokenTransaction)
};

}  // namespace vorlane
