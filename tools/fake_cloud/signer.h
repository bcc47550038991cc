#pragma once

#include <QByteArray>

#include <optional>

#include <nlohmann/json.hpp>

namespace vorlane::fake_cloud {

// Signs and checks the fake cloud's tokens (JWTs with HMAC-SHA256) and signed URLs with one
// secret per server run, so nothing issued by one run is accepted by another.
class Signer {
 public:
  explicit Signer(QByteArray secret);

  QByteArray sign(const QByteArray& message) const;  // base64url, no padding
  bool verify(const QByteArray& message, const QByteArray& signature) const;

  QByteArray makeJwt(const nlohmann::ordered_json& claims) const;
  // The claims of a well-formed token with a valid signature; expiry is the caller's check.
  std::optional<nlohmann::ordered_json> readJwt(const QByteArray& token) const;

 private:
  QByteArray secret_;
};

QByteArray base64Url(const QByteArray& bytes);

}  // namespace vorlane::fake_cloud
