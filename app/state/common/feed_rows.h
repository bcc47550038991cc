#pragma once

// The rows of a paged feed, kept as the pages that brought them: each page's rows are one shared,
// immutable block, in key order. A state that lands, replaces or drops a page, or removes a row,
// shares every other page's block with the state before it rather than copying its rows, so a
// page arriving costs its own rows, not all those loaded before it; a row that did not change is
// the same object in both states.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vorlane {

// Where one loaded page's rows sit in the feed's rows.
struct FeedPageSpan {
  int key = 0;
  int start = 0;
  int count = 0;
  bool operator==(const FeedPageSpan&) const = default;
};

// Row: a feed row, whose operationRequest names its page (`pageKey()`).
template <typename Row>
class FeedRows {
  struct Block {
    int key = 0;
    std::vector<Row> rows;
  };
  using BlockPtr = std::shared_ptr<const Block>;

 public:
  using value_type = Row;
  using size_type = std::size_t;
  using reference = const Row&;
  using const_reference = const Row&;

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Row;
    using difference_type = std::ptrdiff_t;
    using pointer = const Row*;
    using reference = const Row&;

    const_iterator() = default;
    reference operator*() const { return (*blocks_)[block_]->rows[offset_]; }
    pointer operator->() const { return &**this; }
    const_iterator& operator++() {
      if (++offset_ == (*blocks_)[block_]->rows.size()) {
        ++block_;
        offset_ = 0;
      }
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const const_iterator& o) const { return block_ == o.block_ && offset_ == o.offset_; }

   private:
    friend class FeedRows;
    const_iterator(const std::vector<BlockPtr>* blocks, std::size_t block) : blocks_(blocks), block_(block) {}
    const std::vector<BlockPtr>* blocks_ = nullptr;
    std::size_t block_ = 0;
    std::size_t offset_ = 0;
  };
  using iterator = const_iterator;

  FeedRows() = default;
  // Rows in key order, as one block per page; implicit, as a list of rows is rows.
  FeedRows(std::vector<Row> rows) {
    std::vector<Row> run;
    int key = 0;
    for (Row& row : rows) {
      const int next = row.operationRequest.pageKey();
      if (!run.empty() && next != key) {
        append(key, std::move(run));
        run.clear();
      }
      key = next;
      run.push_back(std::move(row));
    }
    if (!run.empty()) append(key, std::move(run));
  }

  std::size_t size() const { return ends_.empty() ? 0 : ends_.back(); }
  bool empty() const { return size() == 0; }
  const_iterator begin() const { return const_iterator(&blocks_, 0); }
  const_iterator end() const { return const_iterator(&blocks_, blocks_.size()); }

  const Row& operator[](std::size_t i) const {
    const std::size_t b = static_cast<std::size_t>(std::upper_bound(ends_.begin(), ends_.end(), i) - ends_.begin());
    return blocks_[b]->rows[i - (b == 0 ? 0 : ends_[b - 1])];
  }
  const Row& at(std::size_t i) const {
    if (i >= size()) throw std::out_of_range("feed row " + std::to_string(i) + " of " + std::to_string(size()));
    return (*this)[i];
  }
  const Row& front() const { return blocks_.front()->rows.front(); }
  const Row& back() const { return blocks_.back()->rows.back(); }

  // Page `key`'s rows put in place: over its block, or at its place in key order; no rows drop
  // the block. Every other block is shared.
  FeedRows withPage(int key, std::vector<Row> rows) const {
    FeedRows out;
    out.blocks_.reserve(blocks_.size() + 1);
    bool placed = false;
    for (const BlockPtr& b : blocks_) {
      if (!placed && b->key >= key) {
        placed = true;
        if (!rows.empty()) out.push(std::make_shared<const Block>(Block{key, std::move(rows)}));
        if (b->key == key) continue;
      }
      out.push(b);
    }
    if (!placed && !rows.empty()) out.push(std::make_shared<const Block>(Block{key, std::move(rows)}));
    return out;
  }

  FeedRows withoutPage(int key) const { return withPage(key, {}); }

  // Without the rows passing `test`; only the blocks that lose rows are copied.
  FeedRows without(const std::function<bool(const Row&)>& test) const {
    FeedRows out;
    out.blocks_.reserve(blocks_.size());
    for (const BlockPtr& b : blocks_) {
      if (std::none_of(b->rows.begin(), b->rows.end(), test)) {
        out.push(b);
        continue;
      }
      std::vector<Row> kept;
      for (const Row& r : b->rows) {
        if (!test(r)) kept.push_back(r);
      }
      if (!kept.empty()) out.push(std::make_shared<const Block>(Block{b->key, std::move(kept)}));
    }
    return out;
  }

  // Without the row at `index` alone.
  FeedRows withoutAt(std::size_t index) const {
    const Row* target = &(*this)[index];
    return without([target](const Row& r) { return &r == target; });
  }

  // Where each page's rows sit, in key order.
  std::vector<FeedPageSpan> spans() const {
    std::vector<FeedPageSpan> out;
    out.reserve(blocks_.size());
    std::size_t start = 0;
    for (const BlockPtr& b : blocks_) {
      out.push_back({b->key, static_cast<int>(start), static_cast<int>(b->rows.size())});
      start += b->rows.size();
    }
    return out;
  }

  std::vector<Row> toVector() const { return std::vector<Row>(begin(), end()); }

  bool operator==(const FeedRows& o) const {
    if (size() != o.size()) return false;
    for (std::size_t i = 0; i < size(); ++i) {
      if (!same((*this)[i], o[i])) return false;
    }
    return true;
  }

  // Equal rows; the same object when neither state changed it, which is told without comparing.
  static bool same(const Row& a, const Row& b) { return &a == &b || a == b; }

 private:
  void append(int key, std::vector<Row> rows) { push(std::make_shared<const Block>(Block{key, std::move(rows)})); }
  void push(BlockPtr block) {
    ends_.push_back(size() + block->rows.size());
    blocks_.push_back(std::move(block));
  }

  std::vector<BlockPtr> blocks_;   // in key order, none empty
  std::vector<std::size_t> ends_;  // the index after each block's last row
};

}  // namespace vorlane
