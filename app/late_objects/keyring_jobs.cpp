// The keyring object: QtKeychain's jobs behind plain calls (app/platform/keyring_jobs.h).

#include <qt6keychain/keychain.h>

#include <type_traits>

#include "app/platform/keyring_jobs.h"

// The answer carries the library's error as a plain int, so the three codes named there must equal
// QtKeychain's; a difference stops the build.
static_assert(vorlane::KeyringAnswer::kNoError == QKeychain::NoError);
static_assert(vorlane::KeyringAnswer::kEntryNotFound == QKeychain::EntryNotFound);
static_assert(vorlane::KeyringAnswer::kNoBackendAvailable == QKeychain::NoBackendAvailable);

// Returns as soon as the job is started; `answered` gets the result later, from the job's finished
// signal.
extern "C" __attribute__((visibility("default"))) void vorlane_keyring_start(
    const vorlane::KeyringCall& call, std::function<void(const vorlane::KeyringAnswer&)> answered) {
  QKeychain::Job* job = nullptr;
  switch (call.kind) {
    case vorlane::KeyringCall::Kind::Read:
      job = new QKeychain::ReadPasswordJob(call.service);
      break;
    case vorlane::KeyringCall::Kind::Write: {
      auto* write = new QKeychain::WritePasswordJob(call.service);
      write->setTextData(call.secret);
      job = write;
      break;
    }
    case vorlane::KeyringCall::Kind::Remove:
      job = new QKeychain::DeletePasswordJob(call.service);
      break;
  }
  job->setKey(call.key);
  // The job deletes itself once it has finished, which is why no pointer to it is kept here.
  job->setAutoDelete(true);
  // Without a usable keyring the job fails instead of storing the secret in plain text.
  job->setInsecureFallback(false);
  // Connected before start() so that no result can be missed.
  QObject::connect(job, &QKeychain::Job::finished, job, [answered = std::move(answered)](QKeychain::Job* done) {
    vorlane::KeyringAnswer answer;
    answer.error = static_cast<int>(done->error());
    answer.errorString = done->errorString();
    // Only a read brings back text: for the other two kinds the cast gives null and the secret
    // keeps its default.
    if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done)) answer.secret = read->textData();
    answered(answer);
  });
  job->start();
}

static_assert(std::is_same_v<decltype(&vorlane_keyring_start), vorlane::KeyringStart>);
