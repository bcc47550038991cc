/*
 * Binds the members of the collection records to their outside field names. Each fields() has a
 * deduced return type, so its definition must stand above the first code that uses it; keep the
 * variants' lists before the union macro and CollectionBase's before its record macro.
 */
#include "app/data_models/collections/collection_base.h"

#include "app/data_models/common/value_record_impl.h"

namespace vorlane {

VORLANE_DEFINE_RECORD_UNION(CollectionStatus)

constexpr auto CollectionTypePack::fields() {
  using R = CollectionTypePack;
  // The expiry names IsoInstant as its form, while createdAt and updatedAt below use the default
  // one for Instant.
  return std::tuple{record::field("name", &R::name), record::field("description", &R::description),
                    record::field("banner_image_download_url", &R::bannerImageDownloadUrl).signedUrl(),
                    record::field<record::IsoInstant>("banner_image_download_expire", &R::bannerImageDownloadExpire)};
}

constexpr auto CollectionTypeStoreCarousel::fields() {
  return std::tuple{record::field("order", &CollectionTypeStoreCarousel::order),
                    record::field("name", &CollectionTypeStoreCarousel::name)};
}
VORLANE_DEFINE_RECORD_UNION(CollectionType)

constexpr auto CollectionBase::fields() {
  using R = CollectionBase;
  return std::tuple{record::field("uid", &R::uid), record::field("created_at", &R::createdAt),
                    record::field("updated_at", &R::updatedAt), record::field("collection_type", &R::collectionType),
                    record::field("collection_status", &R::collectionStatus)};
}
VORLANE_DEFINE_VALUE_RECORD(CollectionBase)

}  // namespace vorlane
