/*
 * Separates the upload slot call from its GraphQL sending, so callers can depend on the abstract
 * class alone.
 */
#pragma once

#include "app/api/repositories/graphql_repository.h"
#include "gql/upload_slots/create_upload_slot.h"

namespace vorlane::api {

class UploadSlotRepository {
 public:
  // Virtual so that deleting through the interface also destroys the implementation's client
  // source and delay.
  virtual ~UploadSlotRepository() = default;
  virtual ResponseStreamPtr createUploadSlot(const gql::GCreateUploadSlotVarsBuilder& vars) = 0;
};

class UploadSlotRepositoryImpl final : public UploadSlotRepository, private GraphqlRepository {
 public:
  UploadSlotRepositoryImpl(ClientSource client, std::shared_ptr<Delay> delay);
  // The mutations' default policy; no time-out.
  ResponseStreamPtr createUploadSlot(const gql::GCreateUploadSlotVarsBuilder& vars) override;
};

}  // namespace vorlane::api
