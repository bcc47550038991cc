/*
 * Builds the take, render and scene context menus as plain lists of elements, along with the
 * titles, bodies and toasts of their deletion. The builders keep no state: each call derives the
 * list from the record and selection given, so the menu models can call them once to show a menu
 * and again to check whether an action still applies. Small helpers make the elements and the
 * shared texts, and toVariant() turns a finished list into values QML can read.
 */
#include "app/ui/record_menus/record_menus.h"

#include <QVariantMap>

#include <algorithm>
#include <optional>

#include "app/ui/common/dialogs/view_kit.h"
#include "app/utils/string_extension.h"

namespace vorlane::scenes {

namespace {

// `enabled` and `destructive` keep their defaults; callers change them on the returned element
// where needed.
MenuElement menuAction(const char* label, MenuAction action, QString text = {}) {
  MenuElement e;
  e.label = QString::fromLatin1(label);
  e.action = action;
  e.text = std::move(text);
  return e;
}

MenuElement menuSeparator() {
  MenuElement e;
  e.separator = true;
  return e;
}

// Joins four parts with line breaks: prefixed uid, kind, message and stack trace. A missing
// message or trace is written as "null", so the order stays fixed: uid a1 with neither gives
// "t-a1", the kind, "null", "null".
QString menuErrorDetails(const char* prefix, const std::string& uid, const std::string& kind,
                         const std::optional<std::string>& message, const std::optional<std::string>& stackTrace) {
  const QString trace =
      stackTrace ? StringExtension::toStackTraceSanitized(QString::fromStdString(*stackTrace)) : QStringLiteral("null");
  return QStringList{QString::fromLatin1(prefix) + QString::fromStdString(uid), QString::fromStdString(kind),
                     message ? QString::fromStdString(*message) : QStringLiteral("null"), trace}
      .join(QLatin1Char('\n'));
}

// Names each status in which a render is still waiting or being worked on. A status not listed
// here gets no Cancel element, so a new one in progress has to be added.
bool renderCancellable(const RenderStatus& s) {
  return s.is<QueuedRenderStatus>() || s.is<QueuedForPreparationRenderStatus>() || s.is<PreparingRenderStatus>() ||
         s.is<QueuedForRenderingRenderStatus>() || s.is<RenderingRenderStatus>() ||
         s.is<QueuedForPackagingRenderStatus>() || s.is<PackagingRenderStatus>() ||
         s.is<QueuedForVodPackagingRenderStatus>() || s.is<VodPackagingRenderStatus>() ||
         s.is<StabilizingRenderStatus>() || s.is<BuildingRenderStatus>();
}

// Up to one record is named by its number, more are counted: count 1 with "Take " and number 7
// gives "<b>Take 7</b> ?", count 3 gives "<b>3</b> Takes ?". The value is escaped before it goes
// between the tags, as the body is rich text.
QString boldCount(std::size_t count, const char* nounOne, const char* nounMany, std::int64_t sequenceNumber) {
  const QString bold =
      count <= 1 ? QString::fromLatin1(nounOne) + QString::number(sequenceNumber) : QString::number(count);
  QString body = QStringLiteral("Are you sure you want to delete <b>") + ViewKit::escape(bold) + QStringLiteral("</b>");
  if (count > 1) body += QLatin1Char(' ') + QString::fromLatin1(nounMany);
  return body + QStringLiteral(" ?");
}

}  // namespace

MenuElements getTakeMenu(const UidSet& selection, const TakePeek& peek, const TakeState& state) {
  MenuElements out;
  // An empty selection counts as single. With several records only the delete element remains,
  // since the others concern one record.
  const bool single = selection.size() <= 1;
  // Null while the state holds no data; the menu then shrinks to Copy UID, a separator and Delete.
  const Take* take = state.dataOrNull();
  const bool isDefault = take && take->status.is<DefaultTakeStatus>();
  const FailedTakeStatus* failed = take ? take->status.as<FailedTakeStatus>() : nullptr;
  if (single) {
    // No request retries a take: shown, so the user sees it exists, but not offered.
    if (failed) {
      MenuElement retry = menuAction("Retry", MenuAction::Retry);
      retry.enabled = false;
      retry.tooltip = QString::fromLatin1(kTakeRetryTooltip);
      out.push_back(retry);
    }
    if (isDefault) {
      out.push_back(menuAction("Rename", MenuAction::Rename));
      out.push_back(menuAction("Export", MenuAction::ExportRecord));
    }
    // Uses the peek's uid, not the take's, because this element is offered without take data too.
    out.push_back(menuAction("Copy UID", MenuAction::CopyUid, QStringLiteral("t-") + QString::fromStdString(peek.uid)));
    out.push_back(menuSeparator());
    if (failed) {
      out.push_back(
          menuAction("Copy Error Details", MenuAction::CopyErrorDetails, takeErrorDetails(take->uid, *failed)));
    }
    // Depends on the take's type, not its status, so it can follow the element above and give two
    // with the same action. RecordMenuModel::stillOffered tells them apart by their order.
    if (take && take->takeType.is<PlaceholderTakeType>()) {
      out.push_back(menuAction(
          "Copy Error Details", MenuAction::CopyErrorDetails,
          QStringLiteral("t-") + QString::fromStdString(take->uid) + QStringLiteral("\nFailed to Create Take")));
      out.push_back(menuSeparator());
    }
  }
  MenuElement remove =
      single ? menuAction("Delete", MenuAction::DeleteSelection) : menuAction("", MenuAction::DeleteSelection);
  // Three selected takes give "Delete (3)".
  if (!single) remove.label = QStringLiteral("Delete (%1)").arg(selection.size());
  remove.destructive = true;
  out.push_back(remove);
  return out;
}

// The selection has no influence here: the elements follow from the render's status and type
// alone.
MenuElements getRenderMenu(const Render& render, const UidSet&) {
  MenuElements out;
  const RenderStatus& s = render.status;
  const FailedRenderStatus* failed = s.as<FailedRenderStatus>();
  const bool retryable = render.renderType.is<StillRenderType>() || render.renderType.is<VideoRenderType>();
  // A failed or cancelled render can be retried only if it is a still or a video; other types get
  // no Retry at all, unlike a failed take, which shows a disabled one.
  if ((failed || s.is<CancelledRenderStatus>()) && retryable) out.push_back(menuAction("Retry", MenuAction::Retry));
  if (renderCancellable(s)) out.push_back(menuAction("Cancel", MenuAction::Cancel));
  if (s.is<DefaultRenderStatus>()) out.push_back(menuAction("Export", MenuAction::ExportRecord));
  out.push_back(menuAction("Copy UID", MenuAction::CopyUid, QStringLiteral("r-") + QString::fromStdString(render.uid)));
  out.push_back(menuSeparator());
  if (failed) {
    out.push_back(
        menuAction("Copy Error Details", MenuAction::CopyErrorDetails, renderErrorDetails(render.uid, *failed)));
    out.push_back(menuSeparator());
  }
  MenuElement remove = menuAction("", MenuAction::DeleteSelection);
  // Replaces the empty label; the menu model also takes this label as the title of the
  // confirmation.
  remove.label = renderDeleteTitle(render);
  remove.destructive = true;
  out.push_back(remove);
  return out;
}

// Fixed for every scene. Copy UID carries no text here, unlike in the take and render menus, so
// whoever handles it has to know the uid.
MenuElements getSceneMenu() {
  MenuElement remove = menuAction("Delete", MenuAction::DeleteSelection);
  remove.destructive = true;
  return {menuAction("Rename", MenuAction::Rename), menuAction("Copy UID", MenuAction::CopyUid), menuSeparator(),
          remove};
}

// A disabled element counts as not offered, so the Retry shown on a failed take gives false.
bool offers(const MenuElements& menu, MenuAction action) {
  return std::any_of(menu.begin(), menu.end(),
                     [&](const MenuElement& e) { return !e.separator && e.enabled && e.action == action; });
}

QString takeErrorDetails(const std::string& uid, const FailedTakeStatus& failed) {
  return menuErrorDetails("t-", uid, failed.error.toString(), failed.message, failed.stackTrace);
}

QString renderErrorDetails(const std::string& uid, const FailedRenderStatus& failed) {
  return menuErrorDetails("r-", uid, failed.error.toString(), failed.message, failed.stackTrace);
}

QString takeDeleteTitle(std::size_t count) {
  return count <= 1 ? QStringLiteral("Delete Take") : QStringLiteral("Delete Takes");
}

QString takeDeleteBody(std::size_t count, std::int64_t sequenceNumber) {
  return boldCount(count, "Take ", "Takes", sequenceNumber);
}

// The single place that ties the refund wording to the failed status, used for both the element
// and the confirmation.
QString renderDeleteTitle(const Render& render) {
  return render.status.is<FailedRenderStatus>() ? QStringLiteral("Delete and Refund") : QStringLiteral("Delete");
}

// Renders have no number of their own in this text: one render of take 4 reads "Render of Take 4",
// while two read "2 Renders".
QString renderDeleteBody(std::size_t count, std::int64_t takeSequenceNumber) {
  return boldCount(count, "Render of Take ", "Renders", takeSequenceNumber);
}

// Only exactly 1 is singular: "1 Take Deleted", "2 Renders Deleted", and "0 Takes Deleted" when
// the service confirmed none.
QString deletedToast(std::size_t count, const QString& noun) {
  return QString::number(count) + QLatin1Char(' ') + noun + (count == 1 ? QString() : QStringLiteral("s")) +
         QStringLiteral(" Deleted");
}

// These names reach QML through toVariant() and the log through trigger(), so changing one affects
// whatever compares it. There is no default branch, which lets a compiler with switch warnings
// point out an action added without a name.
QString actionName(MenuAction action) {
  switch (action) {
    case MenuAction::Retry:
      return QStringLiteral("retry");
    case MenuAction::Cancel:
      return QStringLiteral("cancel");
    case MenuAction::Rename:
      return QStringLiteral("rename");
    case MenuAction::ExportRecord:
      return QStringLiteral("export");
    case MenuAction::CopyUid:
      return QStringLiteral("copyUid");
    case MenuAction::CopyErrorDetails:
      return QStringLiteral("copyErrorDetails");
    case MenuAction::DeleteSelection:
      return QStringLiteral("delete");
    case MenuAction::Details:
      return QStringLiteral("details");
    case MenuAction::UpdateSource:
      return QStringLiteral("updateSource");
    case MenuAction::Thumbnail:
      return QStringLiteral("thumbnail");
    case MenuAction::Reprocess:
      return QStringLiteral("reprocess");
    case MenuAction::GenerateStudioPreview:
      return QStringLiteral("generateStudioPreview");
    case MenuAction::RetryStudioPreview:
      return QStringLiteral("retryStudioPreview");
    case MenuAction::RegenerateStudioPreview:
      return QStringLiteral("regenerateStudioPreview");
    case MenuAction::OpenFullError:
      return QStringLiteral("openFullError");
    case MenuAction::None:
      break;
  }
  return {};
}

// Calls itself for the nested items and ends at an element without any. The keys are what QML
// reads, and the action is passed as its integer value beside its name.
QVariantList toVariant(const MenuElements& menu) {
  QVariantList out;
  for (const MenuElement& e : menu) {
    out.push_back(QVariantMap{{"separator", e.separator},
                              {"label", e.label},
                              {"action", static_cast<int>(e.action)},
                              {"name", actionName(e.action)},
                              {"destructive", e.destructive},
                              {"enabled", e.enabled},
                              {"tooltip", e.tooltip},
                              {"items", toVariant(e.items)}});
  }
  return out;
}

}  // namespace vorlane::scenes

#include "moc_record_menus.cpp"
