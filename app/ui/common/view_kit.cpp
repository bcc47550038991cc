/*
 * Prepares text for display and copying by stripping exception prefixes, redacting, escaping and
 * cutting. The text methods return new strings and keep no state, and some build on others:
 * shownError and shownTrace end in redact, and withName uses escape.
 */
#include "app/ui/common/view_kit.h"

#include "app/rest/api_exception.h"
#include "app/state/engine_container.h"
#include "app/state/platform/clipboard_provider.h"
#include "app/utils/log_redaction.h"
#include "app/utils/string_extension.h"

namespace vorlane {

QString ViewKit::redact(const QString& text) {
  if (text.isEmpty()) return text;
  return QString::fromStdString(redactForLog(text.toStdString()));
}

QString ViewKit::shownError(const QString& text) {
  return redact(QString::fromStdString(withoutExceptionPrefix(text.toStdString())));
}

QString ViewKit::escape(const QString& text) { return text.toHtmlEscaped(); }

// Only the name is escaped, so the template's own markup still works: a name A&B goes in as
// A&amp;B. Each %1 is replaced.
QString ViewKit::withName(const QString& richTemplate, const QString& name) {
  return QString(richTemplate).replace(QStringLiteral("%1"), escape(name));
}

// The length counts UTF-16 units, and a negative one means no limit.
QString ViewKit::cutText(const QString& text, int length) {
  if (length < 0 || text.size() <= length) return text;
  qsizetype n = length;
  // Keeps a surrogate pair whole. Four letters and an emoji take 6 units; a cut at 5 would leave
  // half the emoji, so n drops to 4.
  if (n > 0 && text.at(n - 1).isHighSurrogate()) --n;
  return text.left(n);
}

QString ViewKit::shownTrace(const QString& stackTrace) {
  if (stackTrace.isEmpty()) return {};
  return redact(StringExtension::toStackTraceSanitized(stackTrace));
}

QString ViewKit::errorDetails(const QString& identifiers, const QString& title, const QString& message,
                              const QString& stackTrace) {
  return identifiers + '\n' + title + '\n' + message + '\n' +
         (stackTrace.isEmpty() ? QStringLiteral("< NO STACK TRACE >")
                               : StringExtension::toStackTraceSanitized(stackTrace));
}

QString ViewKit::copyConsent(const QString& kind) {
  return QStringLiteral("This action grants the Vorlane team access to this %1 and its associated data.").arg(kind);
}

void ViewKit::copyToClipboard(const QString& text) const {
  if (state::Container* container = EngineContainer::of(this)) {
    container->read(clipboardProvider)->setText(text);
    return;
  }
  QtClipboard().setText(text);
}

}  // namespace vorlane

#include "moc_view_kit.cpp"
