#pragma once

// Texts and services the shared dialogs and toasts need from C++: redaction of what they show or
// copy, escaping of names put into rich text, the add-on trace as shown, and the clipboard.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

namespace vorlane {

class ViewKit : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;

  // What a toast or dialog may show of a text: no signed query, token or home folder.
  Q_INVOKABLE static QString redact(const QString& text);
  // An error text as a toast or an error dialog shows it: redacted, without the "Exception: " that
  // the holders' failure texts start with.
  Q_INVOKABLE static QString shownError(const QString& text);
  // A name as literal text inside rich text: markup in it stays visible, never interpreted.
  Q_INVOKABLE static QString escape(const QString& text);
  // A rich template whose "%1" becomes the escaped name.
  Q_INVOKABLE static QString withName(const QString& richTemplate, const QString& name);
  // The first `length` characters, never half of a character outside the basic plane.
  Q_INVOKABLE static QString cutText(const QString& text, int length);
  // An add-on stack trace as the error dialog shows it: sanitised and redacted; "" for none.
  Q_INVOKABLE static QString shownTrace(const QString& stackTrace);
  // The four lines the error dialog copies: identifiers, title, message and the sanitised trace,
  // or "< NO STACK TRACE >" without one. Not yet redacted: the copy dialog redacts what it copies
  // (redacting twice would mark a redacted query again).
  Q_INVOKABLE static QString errorDetails(const QString& identifiers, const QString& title, const QString& message,
                                          const QString& stackTrace);
  // The consent text of the copy dialogs.
  Q_INVOKABLE static QString copyConsent(const QString& kind);
  // Through the engine's clipboard handle, so tests see what was copied.
  Q_INVOKABLE void copyToClipboard(const QString& text) const;
};

}  // namespace vorlane
