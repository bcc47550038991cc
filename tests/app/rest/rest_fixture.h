#pragma once

// The REST clients against the fake cloud over real HTTP, with retry waits on a manual clock.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "app/rest/api_client.h"
#include "app/rest/id_token_source.h"
#include "app/utils/clock.h"
#include "tests/support/fake_crash_reporter.h"
#include "tools/fake_cloud/fake_cloud.h"

namespace vorlane::rest_testing {

using namespace std::chrono_literals;

// Hands out a fixed token (or none) and counts how often it was asked.
class CountingTokenSource final : public IdTokenSource {
 public:
  explicit CountingTokenSource(std::optional<QString> token) : token_(std::move(token)) {}
  QCoro::Task<std::optional<QString>> idToken(bool forceRefresh) override {
    ++asked;
    if (forceRefresh) ++forced;
    std::optional<QString> out = token_;
    co_return out;
  }
  int asked = 0;
  int forced = 0;

 private:
  std::optional<QString> token_;
};

class RestFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_cloud::FakeCloudOptions options;
    options.heartbeatIntervalMs = 0;
    cloud = std::make_unique<fake_cloud::FakeCloud>(options);
    QString error;
    ASSERT_TRUE(cloud->start(&error)) << error.toStdString();
    accountToken = signInAccount();
    ASSERT_FALSE(accountToken.isEmpty());
    tokens = std::make_shared<CountingTokenSource>(accountToken);
    QObject::connect(cloud.get(), &fake_cloud::FakeCloud::requestReceived, cloud.get(),
                     [this](const QString&, const QString& path) {
                       if (path.startsWith(QLatin1String("/_control/"))) return;
                       sends.push_back({path, time->now() - start});
                     });
  }

  // The seeded account's ID token, from the sign-in service over HTTP.
  QString signInAccount() {
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(cloud->baseUrl().toString() +
                                 "/identitytoolkit.googleapis.com/v1/accounts:signInWithCustomToken?key=fake-api-key"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    const Json body{{"token", cloud->customToken().toStdString()}, {"returnSecureToken", true}};
    std::unique_ptr<QNetworkReply> reply(network.post(request, QByteArray::fromStdString(body.dump())));
    fakes::processEventsUntil([&] { return reply->isFinished(); });
    const Json answer = Json::parse(reply->readAll().toStdString(), nullptr, false);
    return answer.is_object() ? QString::fromStdString(answer.value("idToken", std::string())) : QString();
  }

  template <typename Client>
  std::unique_ptr<Client> makeClient(RestTimeouts timeouts = {}, std::optional<QUrl> base = std::nullopt) {
    ApiClientOptions options;
    options.baseUrl = base.value_or(cloud->baseUrl());
    options.correlationId = QStringLiteral("2f1c7a9e-4b3d-4e8f-9a6b-1c2d3e4f5a6b");
    options.tokenSource = tokens;
    options.delay = time;
    options.timeouts = timeouts;
    return std::make_unique<Client>(std::move(options));
  }

  // Runs a task to its end, moving the manual clock on whenever a retry waits on it.
  template <typename T>
  T drive(QCoro::Task<T> task) {
    std::exception_ptr failure;
    std::optional<T> result;
    bool done = false;
    auto wrapper = [](QCoro::Task<T> inner, std::optional<T>* out, std::exception_ptr* error,
                      bool* finished) -> QCoro::Task<> {
      try {
        out->emplace(co_await std::move(inner));
      } catch (...) {
        *error = std::current_exception();
      }
      *finished = true;
    };
    auto running = wrapper(std::move(task), &result, &failure, &done);
    // A guard against a hang only; nothing here depends on how long the calls take.
    QDeadlineTimer limit(60'000);
    while (!done) {
      if (limit.hasExpired()) {
        ADD_FAILURE() << "the call never ended";
        break;
      }
      if (time->pendingWaits() > 0) {
        time->advance(10ms);
      } else {
        fakes::processEventsUntil([&] { return done || time->pendingWaits() > 0; }, 5);
      }
    }
    if (failure) std::rethrow_exception(failure);
    if (!result) throw std::runtime_error("no result");
    return std::move(*result);
  }

  // The failure a task ends with; fails the test when it succeeds.
  template <typename E, typename T>
  std::optional<E> failureOf(QCoro::Task<T> task) {
    try {
      drive(std::move(task));
      ADD_FAILURE() << "the call succeeded";
    } catch (const E& e) {
      return e;
    }
    return std::nullopt;
  }

  // The sends to a path, and when they left on the manual clock.
  std::vector<Duration> sendTimes(const QString& path) const {
    std::vector<Duration> out;
    for (const auto& s : sends) {
      if (s.path == path) out.push_back(s.at);
    }
    return out;
  }

  struct Send {
    QString path;
    Duration at;
  };

  std::unique_ptr<fake_cloud::FakeCloud> cloud;
  std::shared_ptr<ManualTime> time = std::make_shared<ManualTime>();
  Instant start = time->now();
  QString accountToken;
  std::shared_ptr<CountingTokenSource> tokens;
  std::vector<Send> sends;
};

}  // namespace vorlane::rest_testing
