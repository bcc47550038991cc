/*
 * Parses, compares, hashes and prints versions of exactly three integers. Text and JSON both go
 * through parse, which raises FormatError; a JSON value that is not a string raises JsonReadError
 * before that.
 */
#include "app/data_models/common/sem_ver.h"

#include <charconv>
#include <vector>

#include "lib/text/value_hash.h"

namespace vorlane {

namespace {

std::int64_t parseInt(std::string_view part) {
  std::string_view digits = part;
  // std::from_chars accepts a leading minus but no plus, so one plus is removed first: "+7" gives
  // 7.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The whole part must be a number: "1a" stops before its end, a value beyond 64 bits sets ec,
  // and "++7" still has a plus in front.
  if (digits.empty() || digits.front() == '+' || ec != std::errc() || end != digits.data() + digits.size()) {
    throw FormatError("Invalid radix-10 number: " + std::string(part));
  }
  return value;
}

}  // namespace

SemVer SemVer::parse(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // For "1.2.3" the loop adds "1" and "2", and the push after it adds "3". "1..3" has three parts
  // too, but parseInt refuses the empty one.
  for (std::size_t at; (at = text.find('.', start)) != std::string_view::npos; start = at + 1) {
    parts.push_back(text.substr(start, at - start));
  }
  parts.push_back(text.substr(start));
  if (parts.size() != 3) throw FormatError("Invalid version string: " + std::string(text));
  return SemVer{parseInt(parts[0]), parseInt(parts[1]), parseInt(parts[2])};
}

int SemVer::compareTo(const SemVer& other) const {
  const auto order = *this <=> other;
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

std::uint32_t SemVer::hash() const {
  return hashFinish(hashCombine(hashCombine(intHash(major), intHash(minor)), intHash(patch)));
}

std::string SemVer::toString() const {
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

SemVer SemVer::fromJson(const Json& value) {
  if (!value.is_string()) throw JsonReadError("", "SemVer", "expected string, got " + json::typeNameOf(value));
  return parse(value.get_ref<const std::string&>());
}

}  // namespace vorlane
