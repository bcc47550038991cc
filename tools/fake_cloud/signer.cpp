/*
 * Makes and checks HMAC-SHA256 signatures over bytes and builds JWTs on top of them. All of it
 * rests on sign(): verify() signs the message again and compares, makeJwt() signs the encoded
 * header and claims, and readJwt() verifies before it decodes.
 */
#include "tools/fake_cloud/signer.h"

#include <QCryptographicHash>
#include <QList>
#include <QMessageAuthenticationCode>

namespace vorlane::fake_cloud {

QByteArray base64Url(const QByteArray& bytes) {
  return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

Signer::Signer(QByteArray secret) : secret_(std::move(secret)) {}

QByteArray Signer::sign(const QByteArray& message) const {
  return base64Url(QMessageAuthenticationCode::hash(message, secret_, QCryptographicHash::Sha256));
}

bool Signer::verify(const QByteArray& message, const QByteArray& signature) const {
  const QByteArray expected = sign(message);
  // A 32-byte digest gives 43 characters without padding, so leaving early on another length tells
  // nothing about the expected text.
  if (expected.size() != signature.size()) return false;
  // Constant-time comparison: the signature is a secret until it matches.
  char diff = 0;
  for (qsizetype i = 0; i < expected.size(); ++i) diff |= char(expected[i] ^ signature[i]);
  return diff == 0;
}

QByteArray Signer::makeJwt(const nlohmann::ordered_json& claims) const {
  const nlohmann::ordered_json header = {{"alg", "HS256"}, {"typ", "JWT"}};
  const QByteArray signingInput =
      base64Url(QByteArray::fromStdString(header.dump())) + '.' + base64Url(QByteArray::fromStdString(claims.dump()));
  return signingInput + '.' + sign(signingInput);
}

std::optional<nlohmann::ordered_json> Signer::readJwt(const QByteArray& token) const {
  const QList<QByteArray> parts = token.split('.');
  if (parts.size() != 3) return std::nullopt;
  // The signature covers the encoded text as received, so it is checked before decoding; claims of
  // a token that fails never reach the parser.
  if (!verify(parts[0] + '.' + parts[1], parts[2])) return std::nullopt;
  const auto decoded =
      QByteArray::fromBase64Encoding(parts[1], QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  auto claims = nlohmann::ordered_json::parse(decoded.decoded.toStdString(), nullptr, false);
  if (!claims.is_object()) return std::nullopt;
  return claims;
}

}  // namespace vorlane::fake_cloud
