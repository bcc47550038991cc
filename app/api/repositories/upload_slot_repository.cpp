/*
 * Wraps the caller's upload slot variables in a request and sends it without a timeout, so reading
 * the stream can wait for as long as the client stays silent.
 */
#include "app/api/repositories/upload_slot_repository.h"

#include "app/utils/logging.h"

namespace vorlane::api {

UploadSlotRepositoryImpl::UploadSlotRepositoryImpl(ClientSource client, std::shared_ptr<Delay> delay)
    : GraphqlRepository(std::move(client), std::move(delay)) {
  Logger::get("upload_slot_repo").fine("building uploadSlotRepository instance");
}

ResponseStreamPtr UploadSlotRepositoryImpl::createUploadSlot(const gql::GCreateUploadSlotVarsBuilder& vars) {
  return send(gql::GCreateUploadSlotReq::create([&](gql::GCreateUploadSlotReqBuilder& b) { b.set_vars(vars); }));
}

}  // namespace vorlane::api
