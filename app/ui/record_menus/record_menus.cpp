#include "app/ui/record_menus/record_menus.h"

#include <QVariantMap>

#include <algorithm>
#include <optional>

#include "app/ui/common/view_kit.h"
#include "app/utils/string_extension.h"

namespace vorlane::scenes {

namespace {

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

QString menuErrorDetails(const char* prefix, const std::string& uid, const std::string& kind,
                         const std::optional<std::string>& message, const std::optional<std::string>& stackTrace) {
  const QString trace =
      stackTrace ? StringExtension::toStackTraceSanitized(QString::fromStdString(*stackTrace)) : QStringLiteral("null");
  return QStringList{QString::fromLatin1(prefix) + QString::fromStdString(uid), QString::fromStdString(kind),
                     message ? QString::fromStdString(*message) : QStringLiteral("null"), trace}
      .join(QLatin1Char('\n'));
}

bool renderCancellable(const RenderStatus& s) {
  return s.is<QueuedRenderStatus>() || s.is<QueuedForPreparationRenderStatus>() || s.is<PreparingRenderStatus>() ||
         s.is<QueuedForRenderingRenderStatus>() || s.is<RenderingRenderStatus>() || s.is<QueuedForPackagingRenderStatus>() ||
         s.is<PackagingRenderStatus>() || s.is<QueuedForVodPackagingRenderStatus>() || s.is<VodPackagingRenderStatus>() ||
         s.is<StabilizingRenderStatus>() || s.is<BuildingRenderStatus>();
}

QString boldCount(std::size_t count, const char* nounOne, const char* nounMany, std::int64_t sequenceNumber) {
  const QString bold = count <= 1 ? QString::fromLatin1(nounOne) + QString::number(sequenceNumber) : QString::number(count);
  QString body = QStringLiteral("Are you sure you want to delete <b>") + ViewKit::escape(bold) + QStringLiteral("</b>");
  if (count > 1) body += QLatin1Char(' ') + QString::fromLatin1(nounMany);
  return body + QStringLiteral(" ?");
}

}  // namespace

MenuElements getTakeMenu(const UidSet& selection, const TakePeek& peek, const TakeState& state) {
  MenuElements out;
  const bool single = selection.size() <= 1;
  const Take* take = state.dataOrNull();
  const bool isDefault = take && take->status.is<DefaultTakeStatus>();
  const FailedTakeStatus* failed = take ? take->status.as<FailedTakeStatus>() : nullptr;
  if (single) {
    // No request retries a take: shown, so the user sees it exists, but not offered.
    if (failed) {
      MenuElement retry = menuAction("Retry", MenuAction::retry);
      retry.enabled = false;
      retry.tooltip = QString::fromLatin1(kTakeRetryTooltip);
      out.push_back(retry);
    }
    if (isDefault) {
      out.push_back(menuAction("Rename", MenuAction::rename));
      out.push_back(menuAction("Export", MenuAction::exportRecord));
    }
    out.push_back(menuAction("Copy UID", MenuAction::copyUid, QStringLiteral("t-") + QString::fromStdString(peek.uid)));
    out.push_back(menuSeparator());
    if (failed) {
      out.push_back(menuAction("Copy Error Details", MenuAction::copyErrorDetails, takeErrorDetails(take->uid, *failed)));
    }
    if (take && take->takeType.is<PlaceholderTakeType>()) {
      out.push_back(menuAction("Copy Error Details", MenuAction::copyErrorDetails,
                               QStringLiteral("t-") + QString::fromStdString(take->uid) + QStringLiteral("\nFailed to Create Take")));
      out.push_back(menuSeparator());
    }
  }
  MenuElement remove = single ? menuAction("Delete", MenuAction::deleteSelection)
                              : menuAction("", MenuAction::deleteSelection);
  if (!single) remove.label = QStringLiteral("Delete (%1)").arg(selection.size());
  remove.destructive = true;
  out.push_back(remove);
  return out;
}

MenuElements getRenderMenu(const Render& render, const UidSet&) {
  MenuElements out;
  const RenderStatus& s = render.status;
  const FailedRenderStatus* failed = s.as<FailedRenderStatus>();
  const bool retryable = render.renderType.is<StillRenderType>() || render.renderType.is<VideoRenderType>();
  if ((failed || s.is<CancelledRenderStatus>()) && retryable) out.push_back(menuAction("Retry", MenuAction::retry));
  if (renderCancellable(s)) out.push_back(menuAction("Cancel", MenuAction::cancel));
  if (s.is<DefaultRenderStatus>()) out.push_back(menuAction("Export", MenuAction::exportRecord));
  out.push_back(menuAction("Copy UID", MenuAction::copyUid, QStringLiteral("r-") + QString::fromStdString(render.uid)));
  out.push_back(menuSeparator());
  if (failed) {
    out.push_back(menuAction("Copy Error Details", MenuAction::copyErrorDetails, renderErrorDetails(render.uid, *failed)));
    out.push_back(menuSeparator());
  }
  MenuElement remove = menuAction("", MenuAction::deleteSelection);
  remove.label = renderDeleteTitle(render);
  remove.destructive = true;
  out.push_back(remove);
  return out;
}

bool offers(const MenuElements& menu, MenuAction action) {
  return std::any_of(menu.begin(), menu.end(), [&](const MenuElement& e) { return !e.separator && e.enabled && e.action == action; });
}

QString takeErrorDetails(const std::string& uid, const FailedTakeStatus& failed) {
  return menuErrorDetails("t-", uid, failed.error.toString(), failed.message, failed.stackTrace);
}

QString renderErrorDetails(const std::string& uid, const FailedRenderStatus& failed) {
  return menuErrorDetails("r-", uid, failed.error.toString(), failed.message, failed.stackTrace);
}

QString takeDeleteTitle(std::size_t count) { return count <= 1 ? QStringLiteral("Delete Take") : QStringLiteral("Delete Takes"); }

QString takeDeleteBody(std::size_t count, std::int64_t sequenceNumber) {
  return boldCount(count, "Take ", "Takes", sequenceNumber);
}

QString renderDeleteTitle(const Render& render) {
  return render.status.is<FailedRenderStatus>() ? QStringLiteral("Delete and Refund") : QStringLiteral("Delete");
}

QString renderDeleteBody(std::size_t count, std::int64_t takeSequenceNumber) {
  return boldCount(count, "Render of Take ", "Renders", takeSequenceNumber);
}

QString deletedToast(std::size_t count, const QString& noun) {
  return QString::number(count) + QLatin1Char(' ') + noun + (count == 1 ? QString() : QStringLiteral("s")) +
         QStringLiteral(" Deleted");
}

QString actionName(MenuAction action) {
  switch (action) {
    case MenuAction::retry: return QStringLiteral("retry");
    case MenuAction::cancel: return QStringLiteral("cancel");
    case MenuAction::rename: return QStringLiteral("rename");
    case MenuAction::exportRecord: return QStringLiteral("export");
    case MenuAction::copyUid: return QStringLiteral("copyUid");
    case MenuAction::copyErrorDetails: return QStringLiteral("copyErrorDetails");
    case MenuAction::deleteSelection: return QStringLiteral("delete");
    case MenuAction::details: return QStringLiteral("details");
    case MenuAction::updateSource: return QStringLiteral("updateSource");
    case MenuAction::thumbnail: return QStringLiteral("thumbnail");
    case MenuAction::reprocess: return QStringLiteral("reprocess");
    case MenuAction::generateStudioPreview: return QStringLiteral("generateStudioPreview");
    case MenuAction::retryStudioPreview: return QStringLiteral("retryStudioPreview");
    case MenuAction::regenerateStudioPreview: return QStringLiteral("regenerateStudioPreview");
    case MenuAction::openFullError: return QStringLiteral("openFullError");
    case MenuAction::none: break;
  }
  return {};
}

MenuAction actionNamed(const QString& name) {
  for (MenuAction a : {MenuAction::retry, MenuAction::cancel, MenuAction::rename, MenuAction::exportRecord, MenuAction::copyUid,
                       MenuAction::copyErrorDetails, MenuAction::deleteSelection, MenuAction::details,
                       MenuAction::updateSource, MenuAction::thumbnail, MenuAction::reprocess,
                       MenuAction::generateStudioPreview, MenuAction::retryStudioPreview,
                       MenuAction::regenerateStudioPreview, MenuAction::openFullError}) {
    if (actionName(a) == name) return a;
  }
  return MenuAction::none;
}

QVariantList toVariant(const MenuElements& menu) {
  QVariantList out;
  for (const MenuElement& e : menu) {
    out.push_back(QVariantMap{{"separator", e.separator},
                              {"label", e.label},
                              {"action", actionName(e.action)},
                              {"destructive", e.destructive},
                              {"enabled", e.enabled},
                              {"tooltip", e.tooltip},
                              {"items", toVariant(e.items)}});
  }
  return out;
}

}  // namespace vorlane::scenes
