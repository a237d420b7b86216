// The places of a file's names, as the graph has them (a line on disk and a byte column,
// from 1), turned into the protocol's ranges with the file's text: the client's for an open
// document, else the disk's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "corvane_graph/lsp/positions.h"

namespace corvane::lsp {

class SiteText {
 public:
  explicit SiteText(std::string text);
  SiteText(const SiteText&) = delete;
  SiteText& operator=(const SiteText&) = delete;

  // Returns the range of the name at `column` (from 1, in bytes; 0 when unknown) of `line`
  // (from 1, lines ended by LF as the graph counts them): the identifier written there (a
  // macro's name where a macro made the call), else `name`'s length from there; where the
  // column is unknown, the first `name` on the line.
  [[nodiscard]] Range range_of(std::uint32_t line, std::uint32_t column, std::string_view name,
                               Encoding encoding) const;

  // Returns the number of bytes of the text.
  [[nodiscard]] std::size_t size() const { return text_.size(); }

 private:
  std::string text_;
  LineIndex index_;
  std::vector<std::size_t> starts_;  // the offset of each line's first byte, by LF
};

}  // namespace corvane::lsp
