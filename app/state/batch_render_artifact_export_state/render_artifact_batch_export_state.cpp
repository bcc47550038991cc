/*
 * Turns an export state into text for logs: variantName picks a bare name by the variant's index,
 * and toString puts that name in front of the fields of the alternative held.
 */
#include "app/state/batch_render_artifact_export_state/render_artifact_batch_export_state.h"

#include "app/utils/text_form.h"

namespace vorlane {

// The table is indexed by position, so it must list the names in the order of the variant's
// alternatives: index 4 gives "downloading". An alternative inserted in the middle needs its name
// at the same place, or the later ones are mislabelled.
std::string_view RenderArtifactBatchExportState::variantName() const {
  static constexpr std::string_view names[] = {"uninitialized", "fetchingArtifacts", "fetchFailed", "fetchDone",
                                               "downloading",   "downloadDone",      "downloadFailed"};
  return names[index()];
}

std::string RenderArtifactBatchExportState::toString() const {
  const std::string name = "RenderArtifactBatchExportState." + std::string(variantName());
  // One handler per alternative; those without data print empty parentheses.
  return match([&](const batch_export_state::Uninitialized&) { return name + "()"; },
               [&](const batch_export_state::FetchingArtifacts&) { return name + "()"; },
               [&](const batch_export_state::FetchFailed& s) { return text::TextForm(name).field("error", s.error).str(); },
               [&](const batch_export_state::FetchDone& s) {
                 return text::TextForm(name).field("renderArtifacts", s.renderArtifacts).str();
               },
               [&](const batch_export_state::Downloading& s) {
                 // The transfer handles appear as a count, while the files are written out in
                 // full.
                 return text::TextForm(name)
                     .field("renderArtifacts", s.renderArtifacts)
                     .field("progress", s.progress)
                     .field("downloadingFiles", s.downloadingFiles)
                     .field("downloadControllers", s.downloadControllers.size())
                     .str();
               },
               [&](const batch_export_state::DownloadDone& s) {
                 return text::TextForm(name).field("renderArtifacts", s.renderArtifacts).str();
               },
               [&](const batch_export_state::DownloadFailed& s) {
                 return text::TextForm(name).field("renderArtifacts", s.renderArtifacts).field("downloadFailure", s.downloadFailure).str();
               });
}

}  // namespace vorlane
