// The scene family: the two requests read exactly or rejected whole; answers and notices written
// with the exact bytes add-ons parse, absent members left out.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/data_models/three_d_interface/inbound_handler.h"
#include "app/data_models/three_d_interface/outbound_handler.h"
#include "tests/app/data_models/three_d_interface/addon_message_support.h"

namespace vorlane {
namespace {

using addon_test::readText;
using addon_test::written;

// Both arguments go in as they are, with no escaping: data has to be JSON text already, and key
// must hold no quote or backslash. Since data is placed ahead of key, the bodies that are expected
// to read also show that the reader copes with meeting the payload before the key that names its
// type.
std::string sceneRequestBody(const std::string& key, const std::string& data) {
  // The piece after data ends in the quote that opens the key's value, and the last piece starts
  // with the quote that closes it. Key k with data {} gives
  // {"event":{"data":{},"key":"k"},"jdi_key":"ComposableJdi"}.
  return R"({"event":{"data":)" + data + R"(,"key":")" + key + R"("},"jdi_key":"ComposableJdi"})";
}

// A body that reads is checked through the text form of the resulting message, a rejected one
// through "error " and the path of the offending member. Absent, null and wrongly typed members
// each have their own wording, so the three must not be merged.
TEST(AddonSceneMessages, ReadsOrRejectsWholeRequests) {
  // The save request that is accepted carries an unknown member x and has its members in another
  // order than the text form prints them; neither may matter. Keys match by exact case at both
  // levels, as the Composable_info_request and composableJdi cases show, and a key that is only
  // written outbound, such as the notifier's, is refused here.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {sceneRequestBody("composable_info_request", R"({"composable_uid":"sc-1","composable_version_uid":"v-2"})"),
       "InboundHandler.composable(event: InboundComposableJdi.composableInfoRequest(requestData: "
       "ComposableInfoRequest(composableUid: sc-1, composableVersionUid: v-2)))"},
      {sceneRequestBody("composable_save_request",
                        R"({"blend_file_path":"/s/a b.blend","composable_uid":"sc-1","x":{}})"),
       "InboundHandler.composable(event: InboundComposableJdi.composableSaveRequest(requestData: "
       "ComposableSaveRequest(composableUid: sc-1, blendFilePath: /s/a b.blend)))"},
      {sceneRequestBody("composable_info_request", R"({"composable_uid":"sc-1"})"),
       "error event.data.composable_version_uid: missing required value"},
      {sceneRequestBody("composable_save_request", R"({"composable_uid":"sc-1","blend_file_path":12})"),
       "error event.data.blend_file_path: expected string, got integer"},
      {sceneRequestBody("composable_save_request", R"({"composable_uid":null,"blend_file_path":"/a.blend"})"),
       "error event.data.composable_uid: required value is null"},
      {sceneRequestBody("composable_version_updated_notifier", R"({"info_result":{}})"),
       "error event.key (InboundComposableJdi): Invalid union type \"composable_version_updated_notifier\"!"},
      {sceneRequestBody("Composable_info_request", R"({"composable_uid":"sc-1","composable_version_uid":"v-2"})"),
       "error event.key (InboundComposableJdi): Invalid union type \"Composable_info_request\"!"},
      // A key of another family is not this family's.
      {sceneRequestBody("heartbeat_request", R"({"connection_id":"k"})"),
       "error event.key (InboundComposableJdi): Invalid union type \"heartbeat_request\"!"},
      {R"({"event":{"data":{"composable_uid":"a","composable_version_uid":"b"},"key":"composable_info_request"},"jdi_key":"composableJdi"})",
       "error jdi_key (InboundHandler): Invalid union type \"composableJdi\"!"},
  };
  // The body is printed on failure because the expected text alone does not show which input
  // produced it.
  for (const auto& [body, expected] : cases) EXPECT_EQ(readText(body), expected) << body;
}

TEST(AddonSceneMessages, AnswersAndNoticesHaveExactBytes) {
  // The quotes inside the name make the writer escape them. errorMessage is not set, so
  // error_message must not appear in the bytes below, while updating is false and must still be
  // written.
  const ComposableInfoResult current{.composableName = "Kitchen \"A\"",
                                     .backendContentVersion = 3,
                                     .updatedAt = "2026-03-01T10:00:00.000Z",
                                     .updating = false,
                                     .updateMessage = "Default"};
  // Copying first keeps the other members equal to those of current, so the bytes expected for the
  // failed result differ only in update_message and the added error_message.
  ComposableInfoResult failed = current;
  failed.updateMessage = "Failed";
  failed.errorMessage = "ComposableVersionFailed.sceneBuild(): no mesh";
  // Two wrappings take place here: the inner union supplies event.key and the outer handler
  // supplies jdi_key. Each expected text therefore checks the whole envelope and not just the
  // payload.
  const auto info = [](ComposableInfoResponse r) {
    return OutboundHandler::composable(OutboundComposableJdi::composableInfoResponse(std::move(r)));
  };
  const auto save = [](ComposableSaveResponse r) {
    return OutboundHandler::composable(OutboundComposableJdi::composableSaveResponse(std::move(r)));
  };
  // Shared by the info response and the version notifier, which both nest this object under
  // info_result. The order of the members is part of the expectation, and backend_content_version
  // is an integer, so it is written as 3 and not 3.0.
  const std::string currentBytes =
      R"({"composable_name":"Kitchen \"A\"","backend_content_version":3,"updated_at":"2026-03-01T10:00:00.000Z",)"
      R"("updating":false,"update_message":"Default"})";
  // An info response with neither member set still writes "data":{}, so data itself is not dropped
  // when it is empty. For the save response, success is written when false as well, and only
  // error_message comes and goes.
  const std::vector<std::pair<OutboundHandler, std::string>> cases = {
      {info({.infoResult = current, .errorMessage = {}}),
       R"({"event":{"data":{"info_result":)" + currentBytes +
           R"(},"key":"composable_info_response"},"jdi_key":"ComposableJdi"})"},
      {info({.infoResult = failed, .errorMessage = {}}),
       R"({"event":{"data":{"info_result":{"composable_name":"Kitchen \"A\"","backend_content_version":3,)"
       R"("updated_at":"2026-03-01T10:00:00.000Z","updating":false,"update_message":"Failed",)"
       R"("error_message":"ComposableVersionFailed.sceneBuild(): no mesh"}},"key":"composable_info_response"},"jdi_key":"ComposableJdi"})"},
      {info({.infoResult = {}, .errorMessage = "Error: composable not found"}),
       R"({"event":{"data":{"error_message":"Error: composable not found"},"key":"composable_info_response"},"jdi_key":"ComposableJdi"})"},
      {info({}), R"({"event":{"data":{},"key":"composable_info_response"},"jdi_key":"ComposableJdi"})"},
      {save({.success = true, .errorMessage = {}}),
       R"({"event":{"data":{"success":true},"key":"composable_save_response"},"jdi_key":"ComposableJdi"})"},
      {save({.success = false, .errorMessage = "An error occured while saving the scene"}),
       R"({"event":{"data":{"success":false,"error_message":"An error occured while saving the scene"},)"
       R"("key":"composable_save_response"},"jdi_key":"ComposableJdi"})"},
      {OutboundHandler::composable(OutboundComposableJdi::composableVersionUpdatedNotifier({.infoResult = current})),
       R"({"event":{"data":{"info_result":)" + currentBytes +
           R"(},"key":"composable_version_updated_notifier"},"jdi_key":"ComposableJdi"})"},
  };
  for (const auto& [message, bytes] : cases) EXPECT_EQ(written(message), bytes) << message.toString();
}

// The text form differs from the JSON on purpose-built points: absent members are printed as null
// instead of being left out, names are in camel case, and strings stand without quotes.
TEST(AddonSceneMessages, TextForms) {
  // The last entry builds by hand the kind of message that the reading test gets from a body. Both
  // expect the same wrapping text, so a change to the request's text form has to be made in both
  // tests.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {OutboundComposableJdi::composableSaveResponse({.success = true, .errorMessage = {}}).toString(),
       "OutboundComposableJdi.composableSaveResponse(responseData: ComposableSaveResponse(success: true, errorMessage: "
       "null))"},
      {OutboundComposableJdi::composableInfoResponse({}).toString(),
       "OutboundComposableJdi.composableInfoResponse(responseData: ComposableInfoResponse(infoResult: null, "
       "errorMessage: null))"},
      {ComposableVersionUpdatedNotifier{.infoResult = {.composableName = "K",
                                                       .backendContentVersion = 0,
                                                       .updatedAt = "t",
                                                       .updating = true,
                                                       .updateMessage = "Not Synced"}}
           .toString(),
       "ComposableVersionUpdatedNotifier(infoResult: ComposableInfoResult(composableName: K, backendContentVersion: 0, "
       "updatedAt: t, updating: true, updateMessage: Not Synced, errorMessage: null))"},
      {InboundHandler::composable(
           InboundComposableJdi::composableSaveRequest({.composableUid = "u", .blendFilePath = "p"}))
           .toString(),
       "InboundHandler.composable(event: InboundComposableJdi.composableSaveRequest(requestData: "
       "ComposableSaveRequest(composableUid: u, blendFilePath: p)))"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(text, expected);
}

}  // namespace
}  // namespace vorlane
