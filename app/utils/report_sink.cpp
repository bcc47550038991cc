/*
 * Keeps the process-wide sink that receives breadcrumbs and escaped exceptions. It starts as one
 * that stores breadcrumbs in a bounded ring and prints exceptions, redacted, to stderr; installing
 * another swaps the shared pointer. A reference from instance() lasts only while something still
 * owns that sink.
 */
#include "app/utils/report_sink.h"

#include <cstdio>
#include <cstdlib>
#include <typeinfo>

#include "app/utils/log_redaction.h"

#include <cxxabi.h>

namespace vorlane {

void BreadcrumbRing::push(Breadcrumb crumb) {
  // Without this check a zero capacity would equal the empty deque's size and pop from nothing.
  if (capacity_ == 0) return;
  if (items_.size() == capacity_) items_.pop_front();
  items_.push_back(std::move(crumb));
}

namespace {

class KeepingSink final : public ReportSink {
 public:
  void addBreadcrumb(Breadcrumb crumb) override { ring_.push(std::move(crumb)); }
  void captureException(std::exception_ptr error, std::string_view where) override {
    auto [type, message] = describeException(error);
    // A string_view need not end in a zero byte, so its length is passed as the precision.
    std::fprintf(stderr, "uncaught %s in %.*s: %s\n", type.c_str(), static_cast<int>(where.size()), where.data(),
                 redactForLog(message).c_str());
  }

 private:
  BreadcrumbRing ring_;
};

std::shared_ptr<ReportSink>& installedSink() {
  static std::shared_ptr<ReportSink> sink = std::make_shared<KeepingSink>();
  return sink;
}

std::string demangledTypeName(const char* name) {
  int status = 0;
  // The demangler allocates with malloc, hence std::free; on failure the mangled name is returned.
  std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
  return status == 0 && out ? std::string(out.get()) : std::string(name);
}

}  // namespace

ReportSink& ReportSink::instance() { return *installedSink(); }

void ReportSink::install(std::shared_ptr<ReportSink> sink) {
  // Null installs a fresh sink, so its ring starts empty.
  installedSink() = sink ? std::move(sink) : std::make_shared<KeepingSink>();
}

std::pair<std::string, std::string> describeException(std::exception_ptr error) {
  if (!error) return {"unknown", "no exception"};
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return {demangledTypeName(typeid(e).name()), e.what()};
  } catch (...) {
    // Reached for types outside std::exception: a thrown int is reported as "int".
    const std::type_info* t = abi::__cxa_current_exception_type();
    return {t ? demangledTypeName(t->name()) : std::string("unknown"), "non-standard exception"};
  }
}

}  // namespace vorlane
