#pragma once

// The side of the instance channel that a later start needs, on QtCore and POSIX sockets alone,
// so that the launcher hands its links over without loading the network library or making an
// application: where the channel lives, whether an instance holds it, and the messages it sends.

#include <QString>
#include <QUrl>

#include <vector>

namespace vorlane::host {

// A message is one link: longer ones are refused whole.
inline constexpr qsizetype kInstanceMessageMaxBytes = 4096;

// Whether `link` fits in one message.
bool fitsInstanceMessage(const QUrl& link);

// $XDG_RUNTIME_DIR/vorlane-hub, or inside Qt's private runtime folder when the variable is unset.
QString instanceChannelFolder();

// `folder` as a folder of this user alone, made if missing; a link, another owner or a folder
// others can enter is refused (one it owns is closed to others). False with `error`.
bool ensurePrivateFolder(const QString& folder, QString* error);

QString instanceSocketIn(const QString& folder);
QString instanceLockIn(const QString& folder);

// Whether an instance listens in `folder`: a plain connection; the instance forgets a peer that
// goes without a message.
bool instanceListens(const QString& folder);

// Whether another process holds the instance lock of `folder` (a private folder): tried without
// waiting, and let go at once when it was free.
bool instanceLockHeld(const QString& folder);

// One message a link, or one raise request without a link, each on a connection of its own that
// the instance closes once it has read it; waits up to `timeoutMs` for a starting instance to
// listen. False with `error` when the instance cannot be reached, or for a link that does not fit
// in a message (nothing is sent then).
bool sendToInstance(const QString& folder, const std::vector<QUrl>& links, int timeoutMs, QString* error = nullptr);

}  // namespace vorlane::host
