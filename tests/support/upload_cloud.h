#pragma once

// A state container signed in to the fake cloud on 127.0.0.1, for holders that upload files into
// slots: GraphQL through a real client with the seeded account's token, REST with the same token,
// the service addresses of the fake, and a folder for the files to upload.

#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "app/state/container.h"
#include "app/state/graphql/graphql_providers.h"
#include "app/state/platform/service_config_provider.h"
#include "app/state/rest/rest_client_providers.h"
#include "tests/support/fixed_token_source.h"
#include "tests/support/graphql_session.h"
#include "tests/support/service_config_fixture.h"

namespace vorlane::fakes {

struct UploadCloud {
  explicit UploadCloud(std::vector<state::Override> more = {}) {
    api::GraphqlClientPtr given = session.client(session.openBox(), token);
    std::vector<state::Override> overrides{
        state::overrideWithValue(serviceConfigProvider, servicesAt(session.cloud.baseUrl())),
        state::overrideWithValue(restIdTokenSourceProvider,
                                 std::shared_ptr<IdTokenSource>(std::make_shared<FixedTokenSource>(token))),
        state::Override{&clientProvider, [given](const state::ArgBase*) -> std::unique_ptr<state::HolderBase> {
                          return std::make_unique<state::AsyncValueHolder<api::GraphqlClientPtr>>(
                              [given](state::Ref&) -> QCoro::Task<api::GraphqlClientPtr> { co_return given; });
                        }}};
    for (auto& o : more) overrides.push_back(std::move(o));
    container = std::make_unique<state::Container>(std::move(overrides));
  }

  // A file of `size` bytes in a pattern that a lost or shifted chunk changes.
  QString writeFile(const QString& name, qsizetype size) {
    QByteArray content(size, '\0');
    for (qsizetype i = 0; i < size; ++i) content[i] = static_cast<char>((i * 131) ^ (i >> 11));
    return writeFile(name, content);
  }
  QString writeFile(const QString& name, const QByteArray& content) {
    const QString path = files.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    return path;
  }
  static QByteArray contentOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  GraphqlSession session;
  QString token = session.accountIdToken();
  QTemporaryDir files;
  std::unique_ptr<state::Container> container;
};

}  // namespace vorlane::fakes
