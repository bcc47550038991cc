#pragma once

// Folder handles pointed at a test's own folders; each folder is made when first read, as the
// application's are.

#include <QDir>
#include <QString>

#include <memory>

#include "app/state/container.h"

namespace vorlane::fakes {

inline state::Override folderAt(const state::Provider<QString>& folder, QString path) {
  return state::Override{&folder, [path](const state::ArgBase*) -> std::unique_ptr<state::HolderBase> {
                           return std::make_unique<state::ValueHolder<QString>>([path](state::Ref&) {
                             QDir().mkpath(path);
                             return path;
                           });
                         }};
}

}  // namespace vorlane::fakes
