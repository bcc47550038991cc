/*
 * Plays the storage host: it takes form uploads into prepared slots and serves stored files at
 * signed addresses. An upload begins with uploadFields(), whose signed policy the client posts
 * back; upload() finds the slot by that policy, checks the fields and the body, and puts the bytes
 * into the shared file map. download() reads from the same map once the signature is accepted,
 * which covers either one path with its expiry or a policy for a whole folder. Upload policies are
 * signed with the core's `signer`, download addresses with its `addressSigner`, so the two must
 * not be mixed.
 */
#include "tools/fake_cloud/storage_service.h"

#include <QCryptographicHash>
#include <QNetworkCookie>
#include <QUrl>
#include <QUrlQuery>

namespace vorlane::fake_cloud {

namespace {

// The storage hosts answer errors in XML, like the object store they stand in for.
HttpResponse storageError(int status, const char* code, const std::string& message) {
  // The message may carry names taken from a request or a slot, so it is escaped; the code is put
  // in as it stands and must be plain text.
  const QByteArray body = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>") + code +
                          "</Code><Message>" + QString::fromStdString(message).toHtmlEscaped().toUtf8() +
                          "</Message></Error>";
  return HttpResponse::bytes(status, "application/xml", body);
}

// Finds one parameter of a header, or gives an empty value. The name must be passed in lower case,
// since the piece is lowered before the comparison. Matching at the start of a piece keeps "name"
// from finding "filename=": in `form-data; name="key"` it gives key.
QByteArray headerParameter(const QByteArray& header, const QByteArray& name) {
  for (QByteArray piece : header.split(';')) {
    piece = piece.trimmed();
    if (!piece.toLower().startsWith(name + "=")) continue;
    QByteArray value = piece.mid(name.size() + 1).trimmed();
    // The size test keeps a lone quote mark from counting as both the opening and the closing one.
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) value = value.mid(1, value.size() - 2);
    return value;
  }
  return {};
}

// Strings come without the JSON quotes and other values as their JSON text, so 5 becomes "5",
// comparable with what a form field carries.
std::string fieldText(const Json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); }

}  // namespace

// Splits a form body into its parts, or gives nullopt when the framing is broken anywhere; parts
// read before the break are then dropped. `pos` stands on a delimiter at the start of each round.
std::optional<std::vector<FormPart>> parseMultipart(const QByteArray& contentType, const QByteArray& body) {
  if (!contentType.toLower().startsWith("multipart/form-data")) return std::nullopt;
  const QByteArray boundary = headerParameter(contentType, "boundary");
  if (boundary.isEmpty()) return std::nullopt;
  const QByteArray delimiter = "--" + boundary;
  std::vector<FormPart> parts;
  // Text before the first delimiter is skipped.
  qsizetype pos = body.indexOf(delimiter);
  if (pos < 0) return std::nullopt;
  while (true) {
    pos += delimiter.size();
    if (body.mid(pos, 2) == "--") return parts;  // closing delimiter
    if (body.mid(pos, 2) != "\r\n") return std::nullopt;
    pos += 2;
    const qsizetype headEnd = body.indexOf("\r\n\r\n", pos);
    if (headEnd < 0) return std::nullopt;
    FormPart part;
    // Splitting at the newline leaves a carriage return at the end of the line, which trimmed()
    // removes from the value.
    for (const QByteArray& line : body.mid(pos, headEnd - pos).split('\n')) {
      const qsizetype colon = line.indexOf(':');
      if (colon <= 0) continue;
      const QByteArray name = line.left(colon).trimmed().toLower();
      const QByteArray value = line.mid(colon + 1).trimmed();
      if (name == "content-disposition") {
        part.name = headerParameter(value, "name");
        // A part counts as a file by having a filename parameter, even an empty one, which is why
        // this is kept apart from `fileName`.
        part.isFile = value.contains("filename=");
        part.fileName = headerParameter(value, "filename");
      } else if (name == "content-type") {
        part.contentType = value;
      }
    }
    // The line break before a delimiter belongs to the delimiter, not to the body. With headEnd at
    // 100 and next at 150, the body is the 46 bytes from 104 to 149. An empty body works too, as
    // the search starts right after the header's blank line.
    const qsizetype next = body.indexOf("\r\n" + delimiter, headEnd + 4);
    if (next < 0) return std::nullopt;
    part.body = body.mid(headEnd + 4, next - headEnd - 4);
    parts.push_back(std::move(part));
    // Steps over the line break so that the next round finds `pos` on the delimiter itself.
    pos = next + 2;
  }
}

// Tells whether a path belongs to this service; handle() treats whatever is not the upload path as
// a file path, so this must hold for a request given to it.
bool StorageService::handles(const QString& path) {
  return path == QLatin1String(kUploadPath) || path.startsWith(QLatin1String(kFilesPrefix));
}

// The key is the path behind the files prefix, without the query. Another address gives an empty
// string, and the host is not compared.
std::string StorageService::keyOf(const std::string& url) {
  const QString path = QUrl(QString::fromStdString(url)).path();
  return path.startsWith(QLatin1String(kFilesPrefix)) ? path.mid(int(strlen(kFilesPrefix))).toStdString()
                                                      : std::string();
}

HttpResponse StorageService::handle(const HttpRequest& request) {
  if (request.path == QLatin1String(kUploadPath)) {
    if (request.method != "POST") return storageError(405, "MethodNotAllowed", "uploads are form posts");
    return upload(request);
  }
  if (request.method != "GET" && request.method != "HEAD")
    return storageError(405, "MethodNotAllowed", "downloads are GETs");
  return download(request);
}

Json StorageService::uploadFields(const std::string& key, qint64 expiresAtMs) const {
  const Json policy = {
      {"expiration", core_.isoTime(expiresAtMs)},
      {"conditions", Json::array({Json{{"key", key}}, Json::array({"content-length-range", 0, 5368709120ll})})}};
  // The encoded text is what gets signed, and upload() compares and verifies that same text, so it
  // must travel unchanged.
  const QByteArray encoded = QByteArray::fromStdString(policy.dump()).toBase64();
  return Json{
      {"key", key}, {"policy", encoded.toStdString()}, {"x-amz-signature", core_.signer.sign(encoded).toStdString()}};
}

// The checks run from form to signature to slot to content, and nothing is stored or marked until
// all have passed, so a refused upload leaves the slot open for another try.
HttpResponse StorageService::upload(const HttpRequest& request) {
  const auto parts = parseMultipart(request.header("content-type"), request.body);
  if (!parts)
    return storageError(400, "MalformedPOSTRequest",
                        "The body of your POST request is not well-formed multipart/form-data.");

  std::map<std::string, std::string> fields;
  const FormPart* file = nullptr;
  for (const FormPart& part : *parts) {
    // Reached when a part follows the file, which refuses both a second file and a late field.
    if (file) return storageError(400, "InvalidArgument", "The file must be the last part of the form.");
    if (part.name == "file" && part.isFile) {
      file = &part;
    } else {
      fields[part.name.toStdString()] = part.body.toStdString();
    }
  }
  if (!file) return storageError(400, "InvalidArgument", "POST requires exactly one file upload per request.");
  // operator[] gives an empty text for a field that was not sent, so a missing policy or signature
  // falls into the refusal below.
  const std::string policyText = fields["policy"];
  if (policyText.empty() || !core_.signer.verify(QByteArray::fromStdString(policyText),
                                                 QByteArray::fromStdString(fields["x-amz-signature"]))) {
    return storageError(403, "AccessDenied", "Invalid according to Policy: Policy Condition failed");
  }
  const Json policy =
      Json::parse(QByteArray::fromBase64(QByteArray::fromStdString(policyText)).toStdString(), nullptr, false);
  if (!policy.is_object()) return storageError(400, "InvalidPolicyDocument", "Invalid Policy: Invalid JSON.");

  // Find the slot this policy was issued for; every field it was given must come back unchanged.
  UploadSlotEntry* slot = nullptr;
  for (auto& [uid, entry] : core_.state.uploadSlots) {
    // The pointer into the map stays valid through the function, since no slot is added or removed
    // here.
    if (entry.fields.value("policy", std::string()) == policyText) slot = &entry;
  }
  if (!slot) return storageError(403, "AccessDenied", "Invalid according to Policy: Policy Condition failed");
  for (const auto& [name, value] : slot->fields.items()) {
    // A field left out compares as empty and so fails unless the slot's value is empty as well.
    // Extra fields that the slot does not know are ignored.
    if (fields[name] != fieldText(value)) {
      return storageError(403, "AccessDenied",
                          "Invalid according to Policy: Policy Condition failed: [\"eq\", \"$" + name + "\"]");
    }
  }
  // The slot is still good at the exact millisecond of its expiry.
  if (core_.nowMs() > slot->expiresAtMs)
    return storageError(403, "AccessDenied", "Invalid according to Policy: Policy expired.");
  if (slot->consumedSize) return storageError(403, "AccessDenied", "The upload slot has been used already.");
  // The slot's checksum must be the base64 of the 16 raw digest bytes, 24 characters, not the
  // hexadecimal form.
  const QByteArray md5 = QCryptographicHash::hash(file->body, QCryptographicHash::Md5).toBase64();
  if (md5.toStdString() != slot->checksum) {
    return storageError(400, "BadDigest", "The Content-MD5 you specified did not match what we received.");
  }

  core_.state.files[slot->key] = {file->body, QString::fromUtf8(file->fileName)};
  slot->consumedSize = file->body.size();
  return HttpResponse::empty(204);
}

// Signs the path and the expiry joined by a newline. download() builds the same text, so any
// change here must be made there too. The host is no part of it.
std::string StorageService::signature(const std::string& path, qint64 expires) const {
  return core_.addressSigner.sign(QByteArray::fromStdString(path + "\n" + std::to_string(expires))).toStdString();
}

std::string StorageService::signedDownloadUrl(const std::string& key, qint64 validSeconds) const {
  const std::string path = std::string(kFilesPrefix) + key;
  // With the clock at 1000 and 60 seconds asked for, the address says 1060 and is served up to
  // second 1059.
  const qint64 expires = core_.nowSeconds() + validSeconds;
  return core_.baseUrl.toStdString() + path + "?Expires=" + std::to_string(expires) +
         "&Signature=" + signature(path, expires) + "&Key-Pair-Id=" + kKeyPairId;
}

// Signs a grant for all addresses that begin with the folder, then attaches it to the address of
// `key`. The same query works for the other files there, such as the segments of a playlist. The
// folder should end with a slash: "a/1" would also cover "a/12/x", while "a/1/" does not.
std::string StorageService::signedFolderUrl(const std::string& folder, const std::string& key,
                                            qint64 validSeconds) const {
  const Json policy = {
      {"Statement",
       Json::array({Json{{"Resource", core_.baseUrl.toStdString() + kFilesPrefix + folder + "*"},
                         {"Condition", {{"DateLessThan", {{"AWS:EpochTime", core_.nowSeconds() + validSeconds}}}}}}})}};
  const QByteArray encoded = base64Url(QByteArray::fromStdString(policy.dump()));
  return core_.baseUrl.toStdString() + kFilesPrefix + key + "?Policy=" + encoded.toStdString() +
         "&Signature=" + core_.addressSigner.sign(encoded).toStdString() + "&Key-Pair-Id=" + kKeyPairId;
}

// Walks the records and renews just the signatures of this host's file addresses, leaving each
// expiry or policy as it was. An address that had run out is therefore still expired afterwards.
void StorageService::resignAddresses(Json& records) const {
  if (records.is_array() || records.is_object()) {
    for (Json& item : records) resignAddresses(item);
    return;
  }
  if (!records.is_string()) return;
  const std::string text = records.get<std::string>();
  const std::string base = core_.baseUrl.toStdString();
  const std::size_t query = text.find('?');
  // An address without a query was not signed, so it is left alone, as is text that does not start
  // with this host's files prefix.
  if (text.rfind(base + kFilesPrefix, 0) != 0 || query == std::string::npos) return;
  const std::string path = text.substr(base.size(), query - base.size());
  const QUrlQuery items(QString::fromStdString(text.substr(query + 1)));
  const std::string expires = items.queryItemValue(QStringLiteral("Expires")).toStdString();
  const std::string policy = items.queryItemValue(QStringLiteral("Policy")).toStdString();
  if (!expires.empty()) {
    records = base + path + "?Expires=" + expires + "&Signature=" + signature(path, std::stoll(expires)) +
              "&Key-Pair-Id=" + kKeyPairId;
  } else if (!policy.empty()) {
    // The policy text goes back in exactly as found, because the signature is made over its
    // encoded form.
    records = base + path + "?Policy=" + policy +
              "&Signature=" + core_.addressSigner.sign(QByteArray::fromStdString(policy)).toStdString() +
              "&Key-Pair-Id=" + kKeyPairId;
  }
}

// Gives the reason for a refusal, or an empty string when the policy allows the path.
std::string StorageService::policyRefusal(const QByteArray& policy, const QByteArray& signature,
                                          const std::string& path) const {
  // Nothing in the policy is read before its signature holds.
  if (!core_.addressSigner.verify(policy, signature)) return "Access denied";
  const Json statement =
      Json::parse(QByteArray::fromBase64(policy, QByteArray::Base64UrlEncoding).toStdString(), nullptr, false);
  if (!statement.is_object() || !statement.contains("Statement") || !statement["Statement"].is_array() ||
      statement["Statement"].empty()) {
    return "Access denied: malformed policy";
  }
  // The first statement decides alone; signedFolderUrl() writes exactly one.
  const Json& grant = statement["Statement"][0];
  const std::string resource = grant.value("Resource", std::string());
  const std::string address = core_.baseUrl.toStdString() + path;
  // With a star at the end, the part before it must open the address: a resource of 30 characters
  // compares the first 29. Without a star the two must be equal. The base URL is part of the
  // comparison, so a policy made for another one does not match.
  const bool matches = !resource.empty() && resource.back() == '*'
                           ? address.compare(0, resource.size() - 1, resource, 0, resource.size() - 1) == 0
                           : address == resource;
  if (!matches) return "Access denied: the policy does not cover this file";
  // A missing step on the way gives null, which the integer test turns into a refusal rather than
  // a grant without end.
  const Json expires = grant.value("/Condition/DateLessThan/AWS:EpochTime"_json_pointer, Json());
  if (!expires.is_number_integer() || core_.nowSeconds() >= expires.get<qint64>()) {
    return "Access denied: the signature has expired";
  }
  return {};
}

HttpResponse StorageService::download(const HttpRequest& request) {
  QString expires = request.queryItem(QStringLiteral("Expires"));
  QString policy = request.queryItem(QStringLiteral("Policy"));
  QString sig = request.queryItem(QStringLiteral("Signature"));
  QString keyPair = request.queryItem(QStringLiteral("Key-Pair-Id"));
  // Cookies are consulted when the query has no signature. A Cookie header holds its pairs on one
  // line, while parseCookies() expects one cookie per line and would take the later pairs for
  // attributes, hence the semicolons become newlines.
  if (sig.isEmpty()) {
    // The media player sends the same values as signed cookies.
    for (const QNetworkCookie& c : QNetworkCookie::parseCookies(request.header("cookie").replace(';', '\n'))) {
      if (c.name() == "CloudFront-Expires") expires = QString::fromUtf8(c.value());
      if (c.name() == "CloudFront-Policy") policy = QString::fromUtf8(c.value());
      if (c.name() == "CloudFront-Signature") sig = QString::fromUtf8(c.value());
      if (c.name() == "CloudFront-Key-Pair-Id") keyPair = QString::fromUtf8(c.value());
    }
  }
  if (sig.isEmpty() || (expires.isEmpty() && policy.isEmpty()) || keyPair.isEmpty()) {
    return storageError(403, "MissingKey", "Missing Key-Pair-Id query parameter or cookie value");
  }
  const std::string path = request.path.toStdString();
  // A folder grant must not reach past its folder.
  if (request.path.contains(QLatin1String("/../")) || request.path.endsWith(QLatin1String("/.."))) {
    // The folder check compares text and does not resolve "..", so such paths are refused before
    // any grant is looked at.
    return storageError(400, "InvalidURI", "Couldn't parse the specified URI.");
  }
  if (keyPair != QLatin1String(kKeyPairId)) return storageError(403, "AccessDenied", "Access denied");
  // When both a policy and an expiry are present, the policy decides and the expiry is not looked
  // at.
  if (!policy.isEmpty()) {
    if (const std::string refusal = policyRefusal(policy.toUtf8(), sig.toUtf8(), path); !refusal.empty()) {
      return storageError(403, "AccessDenied", refusal);
    }
  } else {
    bool ok = false;
    const qint64 expiresAt = expires.toLongLong(&ok);
    // The signature is checked before the time, so an altered expiry is answered as a bad
    // signature, not as an expired one.
    if (!ok ||
        !core_.addressSigner.verify(QByteArray::fromStdString(path + "\n" + std::to_string(expiresAt)), sig.toUtf8())) {
      return storageError(403, "AccessDenied", "Access denied");
    }
    if (core_.nowSeconds() >= expiresAt)
      return storageError(403, "AccessDenied", "Access denied: the signature has expired");
  }
  // Looked up after the signature passed, so a missing file answers 404 to holders of a valid
  // address and 403 to others.
  const auto it = core_.state.files.find(path.substr(std::string(kFilesPrefix).size()));
  if (it == core_.state.files.end()) return storageError(404, "NoSuchKey", "The specified key does not exist.");
  // Players tell a playlist from its segments by these.
  QByteArray type = "application/octet-stream";
  if (request.path.endsWith(QLatin1String(".m3u8"))) type = "application/vnd.apple.mpegurl";
  if (request.path.endsWith(QLatin1String(".ts"))) type = "video/mp2t";
  if (request.path.endsWith(QLatin1String(".mp4"))) type = "video/mp4";
  // HEAD takes this same path, so the response is built with the whole body for it as well.
  return HttpResponse::bytes(200, type, it->second.bytes);
}

}  // namespace vorlane::fake_cloud
